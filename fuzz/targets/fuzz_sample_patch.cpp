// fuzz_sample_patch.cpp - fuzz input: patch records (block_patcher.hpp) applied to the decoded
// blocks of the real sample sample-bodies.pst; the patched archive then goes through the
// whole walk of exercise_archive.hpp. The sample is found through QUILLMERE_FIXTURES_DIR;
// without it the target exits with 77, which the replay test reports as skipped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "block_patcher.hpp"
#include "exercise_archive.hpp"
#include "fixtures.hpp"

namespace {

constexpr int kSkipExitCode = 77;

const quillmere_fuzz::BlockPatcher& sample_patcher() {
  static const std::optional<quillmere_fuzz::BlockPatcher> patcher = [] {
    const auto path = testing_fixtures::sample_path("sample-bodies.pst");
    if (!path) {
      std::fprintf(stderr, "fuzz_sample_patch: sample-bodies.pst not found in %s (set QUILLMERE_FIXTURES_DIR)\n",
                   testing_fixtures::fixtures_dir().c_str());
      std::exit(kSkipExitCode);
    }
    auto loaded = quillmere_fuzz::BlockPatcher::load(*path);
    if (!loaded) {
      std::fprintf(stderr, "fuzz_sample_patch: %s\n", loaded.error().c_str());
      std::abort();
    }
    return std::optional<quillmere_fuzz::BlockPatcher>(std::move(*loaded));
  }();
  return *patcher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> image = sample_patcher().apply(std::span<const std::uint8_t>(data, size));
  quillmere_fuzz::exercise_archive_bytes(image);
  return 0;
}
