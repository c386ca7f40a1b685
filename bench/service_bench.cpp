// service_bench.cpp - the service over a large archive: opening to the folder tree, the
// background index, the first page of the largest folder, and search latency.
//
// One synthetic archive (100,000 items in 20 folders, or `--items=N`; 200 under --smoke). `BM_Open` times
// `Service::open_archive` (source, folder tree, cache session, indexer started) beside
// `ArchiveSource::open` alone, and the first page of the largest folder right after. `BM_Index`
// times the indexer from open to complete, in items per second, beside a bare loop on one
// thread that reads the same items, builds the same documents and writes them in batches of
// 200 into the same schema; the ratio is the indexer's own overhead (aim: at least 80 %). The
// bare loop's processor time is given too, since a busy machine blurs it least: it is the figure
// to compare between two builds (aim: 1.3 times that of the writer with replacing inserts).
// `BM_Search` times three searches over the complete index (a common word, a field term, a
// date range) beside a word that matches nothing, in milliseconds per search, each in wall and
// in processor time. Aims: the common word at most 30 ms at 100,000 items and 100 ms at
// 300,000, the field term (about 11 % of the items) at most 20 ms at 300,000, the word that
// matches nothing flat in the archive's size.
// Each reports the process's peak resident size, which should not grow with the archive.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "archive/source/archive_source.hpp"
#include "bench_support.hpp"
#include "document/index_doc.hpp"
#include "search/sqlite_index_store.hpp"
#include "service/session/service.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path& archive_path() {
  static std::filesystem::path path;
  return path;
}

std::filesystem::path cache_dir() { return std::filesystem::temp_directory_path() / "quillmere-service-bench"; }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void report_peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

service::Service make_service() {
  return service::Service(service::ServiceConfig::over(cache_dir()), [](const service::IndexStatus&) {});
}

void wait_for_index(service::Service& svc) {
  while (svc.index_status().state == service::IndexState::Indexing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

/// The folder with the most items, as the open reported it.
std::string largest_folder(const std::vector<service::FolderNode>& nodes) {
  std::string best;
  std::uint64_t most = 0;
  std::vector<const service::FolderNode*> stack;
  for (const auto& node : nodes) stack.push_back(&node);
  while (!stack.empty()) {
    const auto* node = stack.back();
    stack.pop_back();
    if (node->item_count >= most) {
      most = node->item_count;
      best = node->id;
    }
    for (const auto& child : node->children) stack.push_back(&child);
  }
  return best;
}

void BM_Open(benchmark::State& state) {
  auto svc = make_service();
  double open_seconds = 0, source_seconds = 0, page_seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto opened = svc.open_archive(archive_path().string());
    open_seconds += seconds_since(start);
    if (!opened) {
      state.SkipWithError(opened.error().message.c_str());
      return;
    }
    start = Clock::now();
    auto page = svc.list_messages(largest_folder(opened->folders), 0, 100);
    page_seconds += seconds_since(start);
    benchmark::DoNotOptimize(page);
    state.PauseTiming();
    svc.close_archive();
    start = Clock::now();
    auto source = archive::ArchiveSource::open(archive_path());
    source_seconds += seconds_since(start);
    benchmark::DoNotOptimize(source);
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = 1000 * open_seconds / n;
  state.counters["baseline_source_open_ms"] = 1000 * source_seconds / n;
  state.counters["first_page_ms"] = 1000 * page_seconds / n;
  report_peak_memory(state);
}

/// Reads, documents and writes every item on this thread, in batches of 200, and finishes the
/// index: the indexer's work without its thread, waits and reports.
std::uint64_t bare_index_loop(const std::filesystem::path& db) {
  auto source = archive::ArchiveSource::open(archive_path());
  service::SqliteIndexStore store(db, true);
  auto writer = store.create_writer();
  if (!source || !writer) return 0;
  std::vector<service::IndexDoc> batch;
  std::uint64_t count = 0;
  for (const std::uint32_t nid : source->item_ids()) {
    const auto folder = source->item_folder(nid).value_or(0);
    auto item = source->read_item(nid);
    if (item)
      batch.push_back(service::build_index_doc(*item, folder, fmt::format("{}", fmt::join(item->folder_path, "/"))));
    ++count;
    if (batch.size() == 200) {
      (void)(*writer)->write_batch(batch);
      batch.clear();
    }
  }
  (void)(*writer)->write_batch(batch);
  const std::atomic<bool> never{false};
  (void)(*writer)->finish(never);
  writer->reset();
  store.remove();
  return count;
}

void BM_Index(benchmark::State& state) {
  auto svc = make_service();
  bench_support::Beside beside;
  // The bare loop runs on this thread, so its processor time is known too: the figure a busy
  // machine blurs least, for comparing the writer's statements and settings between builds.
  double bare_cpu_seconds = 0, bare_items = 0;
  for (auto _ : state) {
    const auto wall = Clock::now();
    if (!svc.open_archive(archive_path().string())) {
      state.SkipWithError("open failed");
      return;
    }
    wait_for_index(svc);
    const auto status = svc.index_status();
    // The indexer runs on its own thread: its figure is wall time, and so is the baseline's.
    const auto elapsed = std::chrono::duration_cast<bench_support::ThreadCpuClock::duration>(Clock::now() - wall);
    beside.measure_elapsed(status.indexed, elapsed);
    svc.close_archive();
    state.PauseTiming();
    const auto bare_start = Clock::now();
    const auto bare_cpu_start = bench_support::ThreadCpuClock::now();
    const auto bare = bare_index_loop(cache_dir() / "bare-index.sqlite");
    bare_cpu_seconds += std::chrono::duration<double>(bench_support::ThreadCpuClock::now() - bare_cpu_start).count();
    bare_items += static_cast<double>(bare);
    const auto bare_elapsed =
        std::chrono::duration_cast<bench_support::ThreadCpuClock::duration>(Clock::now() - bare_start);
    state.ResumeTiming();
    beside.measure_baseline_elapsed(bare, bare_elapsed);
  }
  beside.report(state, "items", 1.0);
  if (bare_cpu_seconds > 0) state.counters["baseline_cpu_items/s"] = bare_items / bare_cpu_seconds;
  report_peak_memory(state);
}

void BM_Search(benchmark::State& state) {
  static const char* const kQueries[] = {"nothingmatcheswordzz", "budget", "from:\"Sender 7\"",
                                         "after:1990-01-01 before:2100-12-31"};
  auto svc = make_service();
  if (!svc.open_archive(archive_path().string())) {
    state.SkipWithError("open failed");
    return;
  }
  wait_for_index(svc);
  double seconds[4] = {0, 0, 0, 0};
  // The search runs on this thread: its processor time is the figure a busy machine blurs least.
  double cpu_seconds[4] = {0, 0, 0, 0};
  std::uint64_t totals[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    for (std::size_t q = 0; q < 4; ++q) {
      const auto start = Clock::now();
      const auto cpu_start = bench_support::ThreadCpuClock::now();
      auto result = svc.search(kQueries[q], 0, 50);
      cpu_seconds[q] += std::chrono::duration<double>(bench_support::ThreadCpuClock::now() - cpu_start).count();
      seconds[q] += seconds_since(start);
      if (!result) {
        state.SkipWithError(result.error().message.c_str());
        return;
      }
      totals[q] = result->total;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["baseline_no_match_ms"] = 1000 * seconds[0] / n;
  state.counters["common_word_ms"] = 1000 * seconds[1] / n;
  state.counters["field_term_ms"] = 1000 * seconds[2] / n;
  state.counters["date_range_ms"] = 1000 * seconds[3] / n;
  state.counters["cpu_no_match_ms"] = 1000 * cpu_seconds[0] / n;
  state.counters["cpu_common_word_ms"] = 1000 * cpu_seconds[1] / n;
  state.counters["cpu_field_term_ms"] = 1000 * cpu_seconds[2] / n;
  state.counters["cpu_date_range_ms"] = 1000 * cpu_seconds[3] / n;
  state.counters["common_word_hits"] = static_cast<double>(totals[1]);
  state.counters["date_range_hits"] = static_cast<double>(totals[3]);
  report_peak_memory(state);
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Index)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  options.item_count = bench_support::take_items_flag(line, options.item_count);
  auto written = bench_support::BenchArchive::write("service-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  archive_path() = written->path();
  const int result = bench_support::run_benchmarks(std::move(line));
  std::error_code ignored;
  std::filesystem::remove_all(cache_dir(), ignored);
  return result;
}
