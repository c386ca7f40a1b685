// archive_model_bench.cpp - how fast the archive model opens a large archive and reads every
// item whole.
//
// Writes the synthetic archive (100,000 message items, permutation-encoded) once, then measures
// `ArchiveSource::open` (folders, named ids, item order) and `read_item` over every item in
// item order (items/s, and MB/s of body text read). Each beside the layer below: opening is
// compared with opening the file and walking its nodes (`PstFile::open`, `scan_nodes`), in
// opens per second; reading items with opening the same items' property contexts, in items per
// second. `--smoke` runs once on a tiny archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "pff/property_context.hpp"
#include "pff/pst_file.hpp"
#include "pst_writer/synthetic_archive.hpp"

#include "bench_support.hpp"

namespace {

std::filesystem::path& archive_path() {
  static std::filesystem::path path;
  return path;
}

/// The baseline of opening: the file opened and its node B-tree walked; 1 when it opened.
int open_and_scan() {
  auto file = pff::PstFile::open(archive_path());
  if (!file) return 0;
  pff::NodeScan scan;
  if (!file->scan_nodes(scan)) return 0;
  benchmark::DoNotOptimize(scan);
  return 1;
}

void BM_OpenArchiveSource(benchmark::State& state) {
  bench_support::Beside beside;
  std::uint64_t items = 0;
  for (auto _ : state) {
    bool opened = true;
    beside.measure([&] {
      auto source = archive::ArchiveSource::open(archive_path());
      opened = source.has_value();
      if (source) items = source->item_ids().size();
      benchmark::DoNotOptimize(source);
      return 1;
    });
    if (!opened) {
      state.SkipWithError("open failed");
      return;
    }
    beside.baseline(state, open_and_scan);
  }
  state.counters["items"] = static_cast<double>(items);
  beside.report(state, "opens", 1);
}

/// The baseline of reading: the property context of every item, opened in the same order.
std::size_t open_item_contexts(pff::PstFile& file, const std::vector<pff::NbtEntry>& items) {
  std::size_t opened = 0;
  for (const pff::NbtEntry& node : items) {
    auto pc = pff::PropertyContext::open_node(file, node);
    if (pc) ++opened;
    benchmark::DoNotOptimize(pc);
  }
  return opened;
}

void BM_ReadEveryItem(benchmark::State& state) {
  auto source = archive::ArchiveSource::open(archive_path());
  if (!source) {
    state.SkipWithError("open failed");
    return;
  }
  auto scanned = bench_support::open_and_scan(state, archive_path());
  if (!scanned) return;
  const std::vector<std::uint32_t> ids = source->item_ids();
  bench_support::Beside beside;
  std::uint64_t bytes = 0;
  std::uint64_t warnings = 0;
  for (auto _ : state) {
    const auto start = bench_support::ThreadCpuClock::now();
    for (const std::uint32_t nid : ids) {
      auto record = source->read_item(nid);
      if (!record) {
        state.SkipWithError(record.error().text.c_str());
        return;
      }
      if (record->bodies.body) bytes += record->bodies.body->size();
      warnings += record->warnings.size();
      benchmark::DoNotOptimize(record);
    }
    beside.measure_elapsed(ids.size(), bench_support::ThreadCpuClock::now() - start);
    beside.baseline(state, [&] { return open_item_contexts(scanned->file, scanned->scan.items); });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["problems"] = static_cast<double>(source->problem_count());
  beside.report(state, "items", 1);
}

BENCHMARK(BM_OpenArchiveSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryItem)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  auto written = bench_support::BenchArchive::write("model-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  archive_path() = written->path();
  return bench_support::run_benchmarks(std::move(line));
}
