// ndb_read_bench.cpp - how fast the node database opens, walks and reads a large archive.
//
// Writes a synthetic Unicode archive (about 1 GiB, 100,000 items, permutation-encoded) once,
// then measures: open + full node B-tree walk (nodes/s), and reading every item's data through
// the block index with checksums and decoding (MB/s). `--smoke` runs once on a tiny archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pff/pst_file.hpp"
#include "pst_writer/synthetic_archive.hpp"

#include "bench_support.hpp"

namespace {

struct BenchArchive {
  std::filesystem::path path;
  pst_writer::SyntheticArchiveCounts counts;
};

BenchArchive& archive() {
  static BenchArchive instance;
  return instance;
}

void BM_OpenAndWalkNodes(benchmark::State& state) {
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    auto file = pff::PstFile::open(archive().path);
    if (!file) {
      state.SkipWithError("open failed");
      return;
    }
    pff::NodeScan scan;
    (void)file->scan_nodes(scan);  // a synthetic file in the page cache: no I/O error to report
    nodes += scan.items.size() + scan.folders.size() + scan.contents_tables.size();
    benchmark::DoNotOptimize(scan);
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_ReadEveryItemsData(benchmark::State& state) {
  auto file = pff::PstFile::open(archive().path);
  if (!file) {
    state.SkipWithError("open failed");
    return;
  }
  pff::NodeScan scan;
  (void)file->scan_nodes(scan);  // a synthetic file in the page cache: no I/O error to report
  std::uint64_t bytes = 0;
  std::uint64_t items = 0;
  for (auto _ : state) {
    for (const auto& item : scan.items) {
      auto streamed = file->for_each_data_block(item.bid_data, [&](std::span<const std::uint8_t> block) {
        bytes += block.size();
        benchmark::DoNotOptimize(block.data());
        return pff::BlockSinkResult{};
      });
      if (!streamed) {
        state.SkipWithError(streamed.error().text.c_str());
        return;
      }
      ++items;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["items/s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
  state.counters["problems"] = static_cast<double>(file->problems().total());
}

BENCHMARK(BM_OpenAndWalkNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryItemsData)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  // Opaque item data: this measures raw block reading, not property decoding.
  options.messages = false;
  auto written = bench_support::BenchArchive::write("ndb-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  archive().path = written->path();
  archive().counts = written->counts();
  return bench_support::run_benchmarks(std::move(line));
}
