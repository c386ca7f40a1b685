// scale_bench.cpp - opening, peak memory and the first page of a scattered folder at 300,000
// items, and (by hand) how each grows from 10,000 to 300,000 items.
//
// One synthetic archive of 300,000 items in 20 folders, each folder's items spread over the
// whole file (200 items under --smoke). `BM_Open` times `ArchiveSource::open` (in the thread's processor time, as the
// pages) beside the walk of both B-trees alone (`scan_nodes`, `collect_block_entries`), in milliseconds (aim: 100).
// `BM_PeakMemory` runs open + the full index + one search in a fresh process of this program and
// gives its peak resident size beside that of a fresh process that only starts (aim: 96 MiB).
// `BM_ScatteredFirstPage` times the first page of the first folder (every 20th item of the
// file) beside the first page of an archive's one folder of as many items lying together, in
// items per second (aim: 150,000). `--growth` skips the benchmarks and prints, for 10k, 30k,
// 100k and 300k items, the medians of 3 runs of the open, the peak and the first page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "bench_support.hpp"
#include "listing/list_folder_messages.hpp"
#include "service/folders/folder_info.hpp"
#include "service/session/service.hpp"
#include "session/item_id.hpp"
#include "session/shared_source.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Opens and pages run on the calling thread, timed in its processor time: the machine is shared.
using CpuClock = bench_support::ThreadCpuClock;

constexpr std::uint32_t kItems = 300'000;
constexpr std::uint32_t kFolders = 20;
constexpr std::uint64_t kPageRows = 100;
constexpr const char* kPeakSwitch = "--peak-of";

struct Paths {
  std::filesystem::path spread;    // the folders' items spread over the file
  std::filesystem::path together;  // one folder of as many items as one folder of `spread`
};

Paths& paths() {
  static Paths p;
  return p;
}

double ms_since(CpuClock::time_point start) {
  return std::chrono::duration<double, std::milli>(CpuClock::now() - start).count();
}

std::filesystem::path cache_dir() { return std::filesystem::temp_directory_path() / "quillmere-scale-bench"; }

/// The child's side of a peak measurement: opens `archive` in a service, waits for the full
/// index and searches once, then prints its peak resident size in KiB. An empty path only
/// starts, for the baseline. The peak is read from /proc: a spawned process's resource usage
/// would carry the parent's peak from before the exec.
int run_peak_child(const char* archive) {
  if (archive[0] != '\0') {
    service::Service svc(service::ServiceConfig::over(cache_dir()), [](const service::IndexStatus&) {});
    if (!svc.open_archive(archive)) return 2;
    const auto deadline = Clock::now() + std::chrono::minutes(20);
    while (svc.index_status().state == service::IndexState::Indexing && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!svc.search("budget", 0, 50)) return 3;
    svc.close_archive();
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      std::printf("%s\n", line.substr(6).c_str());
      return 0;
    }
  }
  return 4;
}

/// The peak resident size, in MiB, of a fresh process of this program measuring `archive`
/// (nothing, for the baseline); nothing when it fails.
std::optional<double> peak_of_child(const std::filesystem::path& archive) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' " + kPeakSwitch + " '" + archive.string() + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  unsigned long long kib = 0;
  const bool read = std::fscanf(child, "%llu", &kib) == 1;
  if (pclose(child) != 0 || !read) return std::nullopt;
  return static_cast<double>(kib) / 1024.0;
}

/// Both B-trees walked: the reading that any open does, the baseline of the open.
bool walk_both_trees(const std::filesystem::path& path) {
  auto file = pff::PstFile::open(path);
  if (!file) return false;
  pff::NodeScan scan;
  if (!file->scan_nodes(scan)) return false;
  auto blocks = file->collect_block_entries();
  benchmark::DoNotOptimize(blocks);
  return blocks.has_value();
}

/// The first page of the archive's first synthetic folder, from an empty cache; the folder's
/// item count, or nothing when the page is wrong.
std::optional<std::uint64_t> first_page(service::SharedSource& shared) {
  const std::uint32_t folder = pst_writer::synthetic_folder_nid(0);
  const std::uint64_t items = shared.source.folder_item_ids(folder).size();
  service::FolderIndex index;
  index[folder] = service::FolderInfo{.item_count = items, .nid = folder};
  service::ListingCache cache;
  auto page =
      service::list_folder_messages(shared, cache, index, 1, folder, service::format_item_id(1, folder), 0, kPageRows);
  if (!page || page->total != items) return std::nullopt;
  return items;
}

std::optional<service::SharedSource> open_shared(const std::filesystem::path& path) {
  auto source = archive::ArchiveSource::open(path);
  if (!source) return std::nullopt;
  return std::optional<service::SharedSource>(std::in_place, std::move(*source));
}

void BM_Open(benchmark::State& state) {
  double open_ms = 0, walk_ms = 0;
  for (auto _ : state) {
    auto start = CpuClock::now();
    if (!archive::ArchiveSource::open(paths().spread)) {  // opened and closed
      state.SkipWithError("open failed");
      return;
    }
    open_ms += ms_since(start);
    state.PauseTiming();
    start = CpuClock::now();
    if (!walk_both_trees(paths().spread)) {
      state.SkipWithError("walk failed");
      return;
    }
    walk_ms += ms_since(start);
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open_ms / n;
  state.counters["baseline_walk_ms"] = walk_ms / n;
}

void BM_PeakMemory(benchmark::State& state) {
  double peak = 0, baseline = 0;
  for (auto _ : state) {
    auto measured = peak_of_child(paths().spread);
    auto bare = peak_of_child({});
    if (!measured || !bare) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    peak = std::max(peak, *measured);
    baseline = std::max(baseline, *bare);
  }
  state.counters["peak_MiB"] = peak;
  state.counters["baseline_start_MiB"] = baseline;
}

void BM_ScatteredFirstPage(benchmark::State& state) {
  auto spread = open_shared(paths().spread);
  auto together = open_shared(paths().together);
  if (!spread || !together) {
    state.SkipWithError("open failed");
    return;
  }
  bench_support::Beside beside;
  for (auto _ : state) {
    std::optional<std::uint64_t> listed;
    beside.measure([&] {
      listed = first_page(*spread);
      return listed.value_or(0);
    });
    if (!listed) {
      state.SkipWithError("the page is wrong");
      return;
    }
    beside.baseline(state, [&] { return first_page(*together).value_or(0); });
  }
  beside.report(state, "items", 1);
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScatteredFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

double median_of_3(std::array<double, 3> runs) {
  std::sort(runs.begin(), runs.end());
  return runs[1];
}

/// The growth table, by hand: one archive per size, three runs of each measure.
int run_growth() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each size's line as soon as it is measured
  std::printf("%8s %10s %10s %14s %16s\n", "items", "open_ms", "peak_MiB", "first_page_ms", "first_page_items");
  for (const std::uint32_t items : {10'000u, 30'000u, 100'000u, 300'000u}) {
    pst_writer::SyntheticArchiveOptions options;
    options.crypt_byte = 1;
    options.folder_count = kFolders;
    options.item_count = items;
    auto archive = bench_support::BenchArchive::write("scale-growth", false, options);
    if (!archive) {
      std::fprintf(stderr, "%s\n", archive.error().c_str());
      return 1;
    }
    std::array<double, 3> open{}, peak{}, page{};
    std::uint64_t page_items = 0;
    for (std::size_t run = 0; run < 3; ++run) {
      auto start = CpuClock::now();
      auto shared = open_shared(archive->path());
      open[run] = ms_since(start);
      if (!shared) return 1;
      start = CpuClock::now();
      page_items = first_page(*shared).value_or(0);
      page[run] = ms_since(start);
      shared.reset();
      peak[run] = peak_of_child(archive->path()).value_or(-1);
    }
    std::printf("%8u %10.1f %10.1f %14.1f %16llu\n", items, median_of_3(open), median_of_3(peak), median_of_3(page),
                static_cast<unsigned long long>(page_items));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kPeakSwitch) == 0) return run_peak_child(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--growth") == 0) return run_growth();
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  options.folder_count = kFolders;
  options.item_count = kItems;
  auto spread = bench_support::BenchArchive::write("scale-bench", line.smoke, options);
  options.folder_count = 1;
  options.item_count = kItems / kFolders;
  auto together = bench_support::BenchArchive::write("scale-bench-together", line.smoke, options);
  if (!spread || !together) {
    std::fprintf(stderr, "%s\n", (!spread ? spread.error() : together.error()).c_str());
    return 1;
  }
  paths() = {spread->path(), together->path()};
  const int result = bench_support::run_benchmarks(std::move(line));
  std::error_code ignored;
  std::filesystem::remove_all(cache_dir(), ignored);
  return result;
}
