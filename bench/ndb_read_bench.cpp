// ndb_read_bench.cpp - how fast the node database opens, walks and reads a large archive.
//
// Writes a synthetic Unicode archive (about 1 GiB, 100,000 items, permutation-encoded) once,
// then measures: open + full node B-tree walk (nodes/s), and reading every item's data through
// the block index with checksums and decoding (MB/s). Each beside a plain positional read
// (pread) from the page cache: of the whole file in 64 KiB reads for the data, and of the
// walk's node entries (32 bytes each) in 512-byte page reads for the walk. `--smoke` runs once
// on a tiny archive.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

constexpr std::size_t kNodeEntrySize = 32;
constexpr std::size_t kPageSize = 512;
constexpr std::size_t kReadSize = 64 * 1024;  // the reader's own read-ahead window

/// The baseline: `total` bytes of the archive from offset 0 with pread, `chunk` bytes a call.
class PlainReader {
 public:
  explicit PlainReader(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  PlainReader(const PlainReader&) = delete;
  PlainReader& operator=(const PlainReader&) = delete;
  ~PlainReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] bool ok() const { return fd_ >= 0; }

  std::uint64_t read(std::uint64_t total, std::size_t chunk) {
    buffer_.resize(chunk);
    std::uint64_t done = 0;
    while (done < total) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
      const ssize_t got = ::pread(fd_, buffer_.data(), want, static_cast<off_t>(done));
      if (got <= 0) break;
      benchmark::DoNotOptimize(buffer_.data());
      done += static_cast<std::uint64_t>(got);
    }
    return done;
  }

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
};

void BM_OpenAndWalkNodes(benchmark::State& state) {
  PlainReader plain(archive().path);
  if (!plain.ok()) {
    state.SkipWithError("open failed");
    return;
  }
  bench_support::Beside beside;
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    std::uint64_t walked = 0;
    bool opened = true;
    beside.measure([&] {
      auto file = pff::PstFile::open(archive().path);
      if (!file) {
        opened = false;
        return std::uint64_t{0};
      }
      pff::NodeScan scan;
      if (!file->scan_nodes(scan)) {
        opened = false;
        return std::uint64_t{0};
      }
      walked = scan.items.size() + scan.folders.size() + scan.contents_tables.size();
      benchmark::DoNotOptimize(scan);
      return walked * kNodeEntrySize;
    });
    if (!opened) {
      state.SkipWithError("open failed");
      return;
    }
    nodes += walked;
    beside.baseline(state, [&] { return plain.read(walked * kNodeEntrySize, kPageSize); });
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  beside.report(state);
}

void BM_ReadEveryItemsData(benchmark::State& state) {
  auto scanned = bench_support::open_and_scan(state, archive().path);
  if (!scanned) return;
  pff::PstFile* file = &scanned->file;
  const pff::NodeScan& scan = scanned->scan;
  // The block index is built at the first block read, once per file: a cost of opening, not
  // of reading blocks, so it is paid before timing.
  benchmark::DoNotOptimize(file->block_index_size());
  PlainReader plain(archive().path);
  if (!plain.ok()) {
    state.SkipWithError("open failed");
    return;
  }
  bench_support::Beside beside;
  std::uint64_t bytes = 0;
  std::uint64_t items = 0;
  for (auto _ : state) {
    std::string failure;
    beside.measure([&] {
      std::uint64_t pass = 0;
      for (const auto& item : scan.items) {
        auto streamed = file->for_each_data_block(item.bid_data, [&](std::span<const std::uint8_t> block) {
          pass += block.size();
          benchmark::DoNotOptimize(block.data());
          return pff::BlockSinkResult{};
        });
        if (!streamed) {
          failure = streamed.error().text;
          break;
        }
        ++items;
      }
      bytes += pass;
      return pass;
    });
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    beside.baseline(state, [&] { return plain.read(file->file_size(), kReadSize); });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["items/s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
  state.counters["problems"] = static_cast<double>(file->problems().total());
  beside.report(state);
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
