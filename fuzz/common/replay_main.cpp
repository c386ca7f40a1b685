// replay_main.cpp - runs a fuzz target over saved inputs without libFuzzer, so that every
// target also builds with g++ and its seeds and regression inputs replay as a test.
//
//   fuzz_query_replay fuzz/corpus/fuzz_query fuzz/regressions/fuzz_query some-crash-file
//
// Each argument is a file or a folder; a folder stands for every file below it, in name order,
// except names that begin with a dot (the placeholders that keep empty folders in git). Every
// input runs in this one process; a fault aborts through the sanitizers. Fails when an argument
// does not exist or when there was no input at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "read_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool hidden(const fs::path& path) { return path.filename().string().starts_with('.'); }

/// The input files an argument stands for, or nothing and false when it does not exist.
bool collect(const fs::path& argument, std::vector<fs::path>& out) {
  std::error_code ec;
  if (fs::is_regular_file(argument, ec)) {
    out.push_back(argument);
    return true;
  }
  if (!fs::is_directory(argument, ec)) return false;
  std::vector<fs::path> found;
  for (auto it = fs::recursive_directory_iterator(argument, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (hidden(it->path())) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], inputs)) {
      std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs given\n");
    return 1;
  }
  for (const fs::path& input : inputs) {
    const auto bytes = quillmere_fuzz::read_file(input);
    if (!bytes) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
      return 1;
    }
    LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
  }
  std::printf("replay: %zu inputs ran\n", inputs.size());
  return 0;
}
