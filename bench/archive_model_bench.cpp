// archive_model_bench.cpp - how fast the archive model opens a large archive and reads every
// item whole.
//
// Writes the synthetic archive (100,000 message items, permutation-encoded) once, then measures
// `ArchiveSource::open` (folders, named ids, item order) and `read_item` over every item in
// item order (items/s, and MB/s of body text read). `--smoke` runs once on a tiny archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "pst_writer/synthetic_archive.hpp"

#include "bench_support.hpp"

namespace {

std::filesystem::path& archive_path() {
  static std::filesystem::path path;
  return path;
}

void BM_OpenArchiveSource(benchmark::State& state) {
  std::uint64_t items = 0;
  for (auto _ : state) {
    auto source = archive::ArchiveSource::open(archive_path());
    if (!source) {
      state.SkipWithError("open failed");
      return;
    }
    items = source->item_ids().size();
    benchmark::DoNotOptimize(source);
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_ReadEveryItem(benchmark::State& state) {
  auto source = archive::ArchiveSource::open(archive_path());
  if (!source) {
    state.SkipWithError("open failed");
    return;
  }
  const std::vector<std::uint32_t> ids = source->item_ids();
  std::uint64_t items = 0;
  std::uint64_t bytes = 0;
  std::uint64_t warnings = 0;
  for (auto _ : state) {
    for (const std::uint32_t nid : ids) {
      auto record = source->read_item(nid);
      if (!record) {
        state.SkipWithError(record.error().text.c_str());
        return;
      }
      if (record->bodies.body) bytes += record->bodies.body->size();
      warnings += record->warnings.size();
      benchmark::DoNotOptimize(record);
      ++items;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["items/s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["problems"] = static_cast<double>(source->pst().problems().total());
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
