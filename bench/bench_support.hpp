// bench_support.hpp - what every benchmark's main shares: the --smoke switch, running what is
// registered, and the synthetic archive written for one run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pst_writer/synthetic_archive.hpp"

namespace bench_support {

/// The command line without our own `--smoke` switch, which the benchmark library would refuse.
struct CommandLine {
  bool smoke = false;
  std::vector<char*> args;
};

inline CommandLine take_smoke_flag(int argc, char** argv) {
  CommandLine line;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      line.smoke = true;
    } else {
      line.args.push_back(argv[i]);
    }
  }
  return line;
}

/// Runs every registered benchmark (briefly under --smoke) and returns main's exit code.
inline int run_benchmarks(CommandLine line) {
  std::string min_time = "--benchmark_min_time=0.01";
  if (line.smoke) line.args.push_back(min_time.data());
  int count = static_cast<int>(line.args.size());
  benchmark::Initialize(&count, line.args.data());
  if (benchmark::ReportUnrecognizedArguments(count, line.args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/// A synthetic archive in the temporary folder for one run (a tiny one under --smoke),
/// removed when the run ends.
class BenchArchive {
 public:
  static std::expected<BenchArchive, std::string> write(std::string_view name, bool smoke,
                                                        pst_writer::SyntheticArchiveOptions options) {
    if (smoke) {
      options.item_count = 200;
      options.folder_count = 4;
    }
    BenchArchive archive;
    archive.path_ = std::filesystem::temp_directory_path() /
                    (std::string("quillmere-") + std::string(name) + (smoke ? "-smoke.pst" : ".pst"));
    auto written = pst_writer::write_synthetic_archive(archive.path_, options);
    if (!written) return std::unexpected("could not write the benchmark archive: " + written.error());
    archive.counts_ = *written;
    std::printf("archive: %s, %llu bytes, %llu items, %llu nodes\n", archive.path_.c_str(),
                static_cast<unsigned long long>(written->file_size),
                static_cast<unsigned long long>(written->items), static_cast<unsigned long long>(written->nodes));
    return archive;
  }

  BenchArchive(BenchArchive&& other) noexcept : path_(std::move(other.path_)), counts_(other.counts_) {
    other.path_.clear();
  }
  BenchArchive& operator=(BenchArchive&&) = delete;
  BenchArchive(const BenchArchive&) = delete;
  BenchArchive& operator=(const BenchArchive&) = delete;
  ~BenchArchive() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(path_, ec);
  }

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] const pst_writer::SyntheticArchiveCounts& counts() const noexcept { return counts_; }

 private:
  BenchArchive() = default;
  std::filesystem::path path_;
  pst_writer::SyntheticArchiveCounts counts_;
};

}  // namespace bench_support
