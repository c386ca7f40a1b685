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
    file->scan_nodes(scan);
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
  file->scan_nodes(scan);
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
        state.SkipWithError(streamed.error().c_str());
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
  bool smoke = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  // Opaque item data: this measures raw block reading, not property decoding.
  options.messages = false;
  if (smoke) {
    options.item_count = 200;
    options.folder_count = 4;
  }
  const auto dir = std::filesystem::temp_directory_path();
  archive().path = dir / (smoke ? "quillmere-ndb-bench-smoke.pst" : "quillmere-ndb-bench.pst");
  auto written = pst_writer::write_synthetic_archive(archive().path, options);
  if (!written) {
    std::fprintf(stderr, "could not write the benchmark archive: %s\n", written.error().c_str());
    return 1;
  }
  archive().counts = *written;
  std::printf("archive: %s, %llu bytes, %llu items, %llu nodes\n", archive().path.c_str(),
              static_cast<unsigned long long>(written->file_size), static_cast<unsigned long long>(written->items),
              static_cast<unsigned long long>(written->nodes));

  std::string min_time = "--benchmark_min_time=0.01";
  if (smoke) args.push_back(min_time.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove(archive().path, ec);
  return 0;
}
