// ltp_read_bench.cpp - how fast property contexts open over a large archive.
//
// Writes the synthetic archive (100,000 message items with their folders, permutation-encoded)
// once, then opens the property context of every item and folder node (contexts/s): whole,
// bodies included, and as folder listings do, with the large body values left unread. Beside
// the layer below: streaming the same nodes' data blocks (for_each_data_block), in MB/s of the
// nodes' data. `--smoke` runs once on a tiny archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pff/property_context.hpp"
#include "pff/pst_file.hpp"
#include "pst_writer/synthetic_archive.hpp"

#include "bench_support.hpp"

namespace {

std::filesystem::path& archive_path() {
  static std::filesystem::path path;
  return path;
}

// PR_BODY, PR_HTML, PR_RTF_COMPRESSED and PR_TRANSPORT_MESSAGE_HEADERS, as listings defer them.
constexpr std::uint16_t kBodyIds[] = {0x1000, 0x1013, 0x1009, 0x007D};

/// Opens each node's context; returns false (after reporting) on the first failure.
bool open_all(benchmark::State& state, pff::PstFile& file, const std::vector<pff::NbtEntry>& nodes, bool defer_bodies,
              std::uint64_t& contexts, std::uint64_t& properties) {
  for (const pff::NbtEntry& node : nodes) {
    auto pc = defer_bodies ? pff::PropertyContext::open(file, node.bid_data, node.bid_sub, kBodyIds)
                           : pff::PropertyContext::open_node(file, node);
    if (!pc) {
      state.SkipWithError(pc.error().text.c_str());
      return false;
    }
    properties += pc->values().size();
    benchmark::DoNotOptimize(pc);
    ++contexts;
  }
  return true;
}

/// The baseline: every node's data blocks streamed, as bytes; 0 on the first failure.
std::uint64_t stream_all(pff::PstFile& file, const std::vector<pff::NbtEntry>& nodes) {
  std::uint64_t bytes = 0;
  for (const pff::NbtEntry& node : nodes) {
    auto streamed = file.for_each_data_block(node.bid_data, [&](std::span<const std::uint8_t> block) {
      bytes += block.size();
      benchmark::DoNotOptimize(block.data());
      return pff::BlockSinkResult{};
    });
    if (!streamed) return 0;
  }
  return bytes;
}

void open_every_context(benchmark::State& state, bool defer_bodies) {
  auto scanned = bench_support::open_and_scan(state, archive_path());
  if (!scanned) return;
  pff::PstFile* file = &scanned->file;
  const pff::NodeScan& scan = scanned->scan;
  std::vector<pff::NbtEntry> nodes = scan.folders;
  nodes.insert(nodes.end(), scan.items.begin(), scan.items.end());
  const std::uint64_t data_bytes = stream_all(*file, nodes);
  bench_support::Beside beside;
  std::uint64_t contexts = 0;
  std::uint64_t properties = 0;
  for (auto _ : state) {
    bool opened = true;
    beside.measure([&] {
      opened = open_all(state, *file, nodes, defer_bodies, contexts, properties);
      return data_bytes;
    });
    if (!opened) return;
    beside.baseline(state, [&] { return stream_all(*file, nodes); });
  }
  state.counters["contexts/s"] = benchmark::Counter(static_cast<double>(contexts), benchmark::Counter::kIsRate);
  state.counters["properties/context"] =
      contexts == 0 ? 0.0 : static_cast<double>(properties) / static_cast<double>(contexts);
  state.counters["problems"] = static_cast<double>(file->problems().total());
  beside.report(state);
}

void BM_OpenEveryPropertyContext(benchmark::State& state) { open_every_context(state, false); }
void BM_OpenEveryPropertyContextBodiesDeferred(benchmark::State& state) { open_every_context(state, true); }

BENCHMARK(BM_OpenEveryPropertyContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEveryPropertyContextBodiesDeferred)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  auto written = bench_support::BenchArchive::write("ltp-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  archive_path() = written->path();
  return bench_support::run_benchmarks(std::move(line));
}
