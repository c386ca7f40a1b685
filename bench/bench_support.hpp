// bench_support.hpp - what every benchmark's main shares: the --smoke switch, running what is
// registered, the synthetic archive written for one run, and the baseline measured beside each
// figure.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pff/pst_file.hpp"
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

/// Takes `--items=N` out of the command line: the item count of the synthetic archive, or
/// `fallback` without the switch.
inline std::uint32_t take_items_flag(CommandLine& line, std::uint32_t fallback) {
  std::uint32_t items = fallback;
  for (auto it = line.args.begin(); it != line.args.end();) {
    if (std::strncmp(*it, "--items=", 8) == 0) {
      items = static_cast<std::uint32_t>(std::strtoul(*it + 8, nullptr, 10));
      it = line.args.erase(it);
    } else {
      ++it;
    }
  }
  return items;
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

/// A processor-time clock (user and system) of the kind `Id` names.
template <clockid_t Id>
struct CpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<CpuClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec now{};
    clock_gettime(Id, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
  }
};

/// The calling thread's processor time, so that time spent waiting for a processor on a busy
/// machine counts against neither a figure nor its baseline.
using ThreadCpuClock = CpuClock<CLOCK_THREAD_CPUTIME_ID>;

/// The whole process's processor time (every thread's): what a run that spreads its work over
/// threads costs in all.
using ProcessCpuClock = CpuClock<CLOCK_PROCESS_CPUTIME_ID>;

/// A figure beside a baseline measured in the same run. The machine is shared and noisy, so a
/// figure alone says little; each iteration times one pass of the measured work and one pass
/// of a plain operation on the same bytes (a read, a copy, a hash), both in the thread's
/// processor time, and the counters give both throughputs and their ratio.
///
///   bench_support::Beside beside;
///   for (auto _ : state) {
///     beside.measure([&] { return decode_all(); });    // returns the amount handled
///     beside.baseline(state, [&] { return copy_all(); });
///   }
///   beside.report(state);  // "MB/s", "baseline_MB/s", "%_of_baseline"
class Beside {
 public:
  /// Times one pass of the measured work; `pass` returns the amount it handled (bytes unless
  /// `report` is given another unit).
  template <typename Pass>
  void measure(Pass&& pass) {
    measured_.time(pass);
  }

  /// Counts one pass of the measured work timed by the caller (where the pass can fail midway).
  void measure_elapsed(std::uint64_t amount, ThreadCpuClock::duration elapsed) {
    measured_.add(static_cast<double>(amount), elapsed);
  }

  /// Counts one pass of the baseline timed by the caller.
  void measure_baseline_elapsed(std::uint64_t amount, ThreadCpuClock::duration elapsed) {
    baseline_.add(static_cast<double>(amount), elapsed);
  }

  /// Times one pass of the baseline, outside the benchmark's own timer.
  template <typename Pass>
  void baseline(benchmark::State& state, Pass&& pass) {
    state.PauseTiming();
    baseline_.time(pass);
    state.ResumeTiming();
  }

  /// Sets the counters "<unit>/s", "baseline_<unit>/s" and "%_of_baseline"; `scale` is the
  /// amount in one unit (10^6 bytes for MB).
  void report(benchmark::State& state, const std::string& unit = "MB", double scale = 1e6) const {
    const double measured = measured_.rate() / scale;
    const double baseline = baseline_.rate() / scale;
    state.counters[unit + "/s"] = measured;
    state.counters["baseline_" + unit + "/s"] = baseline;
    state.counters["%_of_baseline"] = baseline > 0 ? 100.0 * measured / baseline : 0.0;
  }

 private:
  struct Tally {
    double amount = 0;
    double seconds = 0;
    template <typename Pass>
    void time(Pass& pass) {
      const auto start = ThreadCpuClock::now();
      const auto handled = static_cast<double>(pass());
      add(handled, ThreadCpuClock::now() - start);
    }
    void add(double handled, ThreadCpuClock::duration elapsed) {
      amount += handled;
      seconds += std::chrono::duration<double>(elapsed).count();
    }
    [[nodiscard]] double rate() const { return seconds > 0 ? amount / seconds : 0.0; }
  };
  Tally measured_;
  Tally baseline_;
};

/// Copies `bytes` into `scratch` (grown as needed) and returns the count: the plain-copy
/// baseline of the benchmarks that turn bytes into other bytes.
inline std::size_t copy_into(std::vector<std::uint8_t>& scratch, const void* bytes, std::size_t size) {
  if (size == 0) return 0;
  if (scratch.size() < size) scratch.resize(size);
  std::memcpy(scratch.data(), bytes, size);
  benchmark::DoNotOptimize(scratch.data());
  benchmark::ClobberMemory();
  return size;
}

/// An archive opened with its node B-tree walked.
struct ScannedFile {
  pff::PstFile file;
  pff::NodeScan scan;
};

/// Opens and walks `path`; nothing, with the benchmark marked skipped, when it does not open.
inline std::optional<ScannedFile> open_and_scan(benchmark::State& state, const std::filesystem::path& path) {
  auto file = pff::PstFile::open(path);
  if (!file) {
    state.SkipWithError("open failed");
    return std::nullopt;
  }
  ScannedFile scanned{std::move(*file), {}};
  if (auto walked = scanned.file.scan_nodes(scanned.scan); !walked) {
    state.SkipWithError(walked.error().text.c_str());
    return std::nullopt;
  }
  return scanned;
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
    // A user's archive has long been on the disk. One written just now is still in the page
    // cache, and the kernel would write it back in the middle of a later measurement, stalling
    // the writes being timed; so it goes to the disk before anything is measured.
    if (!sync_to_disk(archive.path_)) return std::unexpected("could not force the benchmark archive to disk");
    std::printf("archive: %s, %llu bytes, %llu items, %llu nodes\n", archive.path_.c_str(),
                static_cast<unsigned long long>(written->file_size), static_cast<unsigned long long>(written->items),
                static_cast<unsigned long long>(written->nodes));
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
  static bool sync_to_disk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
  }
  std::filesystem::path path_;
  pst_writer::SyntheticArchiveCounts counts_;
};

}  // namespace bench_support
