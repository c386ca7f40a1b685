// ltp_read_bench.cpp - how fast property contexts open over a large archive.
//
// Writes the synthetic archive (100,000 message items with their folders, permutation-encoded)
// once, then opens the property context of every item and folder node (contexts/s): whole,
// bodies included, and as folder listings do, with the large body values left unread.
// `--smoke` runs once on a tiny archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pff/property_context.hpp"
#include "pff/pst_file.hpp"
#include "pst_writer/synthetic_archive.hpp"

namespace {

std::filesystem::path& archive_path() {
  static std::filesystem::path path;
  return path;
}

// PR_BODY, PR_HTML, PR_RTF_COMPRESSED and PR_TRANSPORT_MESSAGE_HEADERS, as listings defer them.
constexpr std::uint16_t kBodyIds[] = {0x1000, 0x1013, 0x1009, 0x007D};

/// Opens each node's context; returns false (after reporting) on the first failure.
bool open_all(benchmark::State& state, pff::PstFile& file, const std::vector<pff::NbtEntry>& nodes,
              bool defer_bodies, std::uint64_t& contexts, std::uint64_t& properties) {
  for (const pff::NbtEntry& node : nodes) {
    auto pc = defer_bodies ? pff::PropertyContext::open(file, node.bid_data, node.bid_sub, kBodyIds)
                           : pff::PropertyContext::open_node(file, node);
    if (!pc) {
      state.SkipWithError(pc.error().c_str());
      return false;
    }
    properties += pc->values().size();
    benchmark::DoNotOptimize(pc);
    ++contexts;
  }
  return true;
}

void open_every_context(benchmark::State& state, bool defer_bodies) {
  auto file = pff::PstFile::open(archive_path());
  if (!file) {
    state.SkipWithError("open failed");
    return;
  }
  pff::NodeScan scan;
  file->scan_nodes(scan);
  std::vector<pff::NbtEntry> nodes = scan.folders;
  nodes.insert(nodes.end(), scan.items.begin(), scan.items.end());
  std::uint64_t contexts = 0;
  std::uint64_t properties = 0;
  for (auto _ : state) {
    if (!open_all(state, *file, nodes, defer_bodies, contexts, properties)) return;
  }
  state.counters["contexts/s"] = benchmark::Counter(static_cast<double>(contexts), benchmark::Counter::kIsRate);
  state.counters["properties/context"] =
      contexts == 0 ? 0.0 : static_cast<double>(properties) / static_cast<double>(contexts);
  state.counters["problems"] = static_cast<double>(file->problems().total());
}

void BM_OpenEveryPropertyContext(benchmark::State& state) { open_every_context(state, false); }
void BM_OpenEveryPropertyContextBodiesDeferred(benchmark::State& state) { open_every_context(state, true); }

BENCHMARK(BM_OpenEveryPropertyContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEveryPropertyContextBodiesDeferred)->Unit(benchmark::kMillisecond);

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
  if (smoke) {
    options.item_count = 200;
    options.folder_count = 4;
  }
  const auto dir = std::filesystem::temp_directory_path();
  archive_path() = dir / (smoke ? "quillmere-ltp-bench-smoke.pst" : "quillmere-ltp-bench.pst");
  auto written = pst_writer::write_synthetic_archive(archive_path(), options);
  if (!written) {
    std::fprintf(stderr, "could not write the benchmark archive: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("archive: %s, %llu bytes, %llu items, %llu folders\n", archive_path().c_str(),
              static_cast<unsigned long long>(written->file_size), static_cast<unsigned long long>(written->items),
              static_cast<unsigned long long>(written->folders));

  std::string min_time = "--benchmark_min_time=0.01";
  if (smoke) args.push_back(min_time.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove(archive_path(), ec);
  return 0;
}
