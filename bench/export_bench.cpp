// export_bench.cpp - the bulk exporters over the synthetic archive into a temporary folder:
// EML export in items per second, mbox export and attachment extraction in MB per second of
// output, with the time spent forcing files to disk reported apart.
//
// Each figure stands beside a baseline measured in the same run on the same items: reading
// every item and writing it through the EML writer into a discarding sink (for EML and mbox),
// or reading every item and streaming its attachment bytes into a discarding sink (for
// attachments). The ratio shows what the files themselves cost. EML stands beside a loop that
// writes the exported files again one at a time, each written, forced to disk, closed and
// renamed before the next (loop_files/s); mbox beside one sequential write of as many bytes
// with one fsync at the end (sequential_write_MB/s). The EML export runs with the exporter's
// worker threads and with none (/OneThread: every item on the exporter's thread), and so does
// mbox; x_loop and x_baseline put an export beside its loop and beside the one-thread
// read-and-convert pass. Times are wall-clock (the exporters wait for the disk), with the
// exporter thread's processor time beside them. Peak resident memory before and after each
// run shows whether memory stays flat.
//
// Every run's files, and its baseline's, stay on disk until the benchmark ends (about 20 KB of
// free space per item and run): a run that created its files right after the one before had
// deleted as many measured the file system's clean-up instead of the export. On ext4 without a
// journal, the inode allocator steps over each inode deleted in the last minute or more, one at
// a time, and that took most of both cores. The files are deleted when the benchmark ends, so the
// same holds for a benchmark started soon after another: three runs started right after one
// another gave the EML export 4.1k, 2.6k and 3.1k files a second (1.5-2.4x its loop, which runs
// later and kept its pace); six runs three minutes apart gave 4.6-8.0k (3.1-4.1x). So a run
// that deletes many files leaves a mark, and the next one (unless --smoke) waits until five
// minutes have passed since, the longest the allocator steps over a deleted inode.
//
//   export_bench                 100,000 items (build in Release)
//   export_bench --items=20000   a smaller archive
//   export_bench --smoke         a tiny archive, once; what CI runs
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/export/export_items.hpp"
#include "archive/export/extract_attachments.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/source/archive_source.hpp"

#include "bench_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::ProcessCpuClock;
using bench_support::ThreadCpuClock;

struct BenchState {
  std::filesystem::path archive;
  std::filesystem::path output_root;
  std::uint64_t runs = 0;  // each run writes into a folder of its own below output_root
};

BenchState& bench_state() {
  static BenchState state;
  return state;
}

double seconds(std::chrono::nanoseconds elapsed) { return std::chrono::duration<double>(elapsed).count(); }

/// How long after a deletion ext4 without a journal may still step over the deleted inodes.
constexpr auto kInodeReuseDelay = std::chrono::minutes(5);

/// Fewer deleted files than this cost the next run too little to wait for.
constexpr std::uintmax_t kDeletionsWorthAWait = 10'000;

/// The mark an earlier run left when it deleted its files: its modification time is then.
std::filesystem::path deletion_mark() {
  return std::filesystem::temp_directory_path() / "quillmere-export-bench.deleted";
}

/// Deletes the output folder; marks when, if that took many files.
void delete_outputs(const std::filesystem::path& root) {
  if (std::filesystem::remove_all(root) < kDeletionsWorthAWait) return;
  const int fd = ::open(deletion_mark().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);  // a mark that cannot be made only costs the next run its wait
}

/// Waits until kInodeReuseDelay has passed since the last deletion a run marked, saying so.
void wait_for_deleted_inodes() {
  std::error_code error;
  const auto marked = std::filesystem::last_write_time(deletion_mark(), error);
  if (error) return;
  const auto since = std::filesystem::file_time_type::clock::now() - marked;
  if (since < std::chrono::seconds(0) || since >= kInodeReuseDelay) return;
  const auto left = std::chrono::ceil<std::chrono::seconds>(kInodeReuseDelay - since);
  std::fprintf(
      stderr,
      "export_bench: files were deleted %lld s ago; waiting %lld s, until ext4 no longer steps over their inodes\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(since).count()),
      static_cast<long long>(left.count()));
  std::this_thread::sleep_for(left);
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// The baseline pass: every item read, and either written as EML into a discarding sink or its
/// attachment bytes streamed into one. Returns the bytes produced.
std::uint64_t produce_without_files(archive::ArchiveSource& source, bool attachments_only) {
  archive::SourceStreamer streamer(source);
  std::uint64_t bytes = 0;
  std::uint64_t position = 0;
  for (const std::uint32_t nid : source.item_ids()) {
    auto item = source.read_item(nid);
    if (!item) continue;
    if (attachments_only) {
      for (const auto& attachment : item->attachments) {
        const auto* file = std::get_if<archive::content::File>(&attachment.content);
        if (file == nullptr) continue;
        static_cast<void>(source.stream_attachment(file->data, [&](std::span<const std::uint8_t> block) {
          bytes += block.size();
          benchmark::DoNotOptimize(block.data());
          return std::expected<void, std::string>();
        }));
      }
    } else {
      archive::DiscardingSink discard;
      auto written = archive::write_eml(*item, streamer, (std::uint64_t{nid} << 20) | position, discard);
      if (written.outcome) bytes += written.outcome->bytes;
    }
    ++position;
  }
  return bytes;
}

std::string numbered_eml_name(std::uint64_t number) { return std::to_string(number) + ".eml"; }

std::uint64_t folder_bytes(const std::filesystem::path& folder, std::string_view extension) {
  std::uint64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto name = entry.path().filename().string();
    if (name == "manifest.csv" || name.ends_with(".jsonl") || name == "export-report.json") continue;
    if (extension.empty() || entry.path().extension() == extension) bytes += entry.file_size();
  }
  return bytes;
}

/// Writes `bytes` to `path` and forces it to disk; false on any failure.
bool write_and_sync(const std::filesystem::path& path, std::span<const char> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

/// The one-at-a-time baseline of an EML export: every .eml file under `exported` written again
/// into `scratch` through a partial name, forced to disk, closed and renamed, before the next
/// one. Returns the seconds the writes, syncs and renames took (the reads not counted), or
/// nothing when a step failed.
std::optional<double> rewrite_one_at_a_time(const std::filesystem::path& exported, const std::filesystem::path& scratch,
                                            std::uint64_t& files) {
  std::filesystem::create_directories(scratch);
  double spent = 0;
  std::vector<char> bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(exported)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".eml") continue;
    bytes.resize(entry.file_size());
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const bool read_whole = ::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!read_whole) return std::nullopt;
    const auto file = scratch / numbered_eml_name(files);
    const auto partial = std::filesystem::path(file.native() + ".partial");
    const auto start = Clock::now();
    if (!write_and_sync(partial, bytes)) return std::nullopt;
    std::error_code renamed;
    std::filesystem::rename(partial, file, renamed);
    if (renamed) return std::nullopt;
    spent += seconds(Clock::now() - start);
    ++files;
  }
  return spent;
}

/// One sequential write of `size` bytes into `path` with one fsync at the end; the seconds it
/// took, or nothing on failure.
std::optional<double> write_sequentially(const std::filesystem::path& path, std::uint64_t size) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  const std::vector<char> chunk(kChunk, 'x');
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  bool ok = true;
  for (std::uint64_t done = 0; ok && done < size;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
    const ssize_t wrote = ::write(fd, chunk.data(), piece);
    ok = wrote > 0;
    if (ok) done += static_cast<std::uint64_t>(wrote);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) return std::nullopt;
  return seconds(Clock::now() - start);
}

enum class Kind { Eml, Mbox, Attachments };

void run_export(benchmark::State& state, Kind kind, std::optional<std::size_t> worker_threads) {
  auto source = archive::ArchiveSource::open(bench_state().archive);
  if (!source) {
    state.SkipWithError("open failed");
    return;
  }
  const std::uint64_t items = source->item_ids().size();
  double wall = 0;
  double cpu = 0;
  double process_cpu = 0;
  double synced = 0;
  double output = 0;
  double baseline_seconds = 0;
  double baseline_bytes = 0;
  double rss_growth = 0;
  double disk_baseline_seconds = 0;
  double disk_baseline_amount = 0;
  for (auto _ : state) {
    const auto run_folder = bench_state().output_root / std::to_string(++bench_state().runs);
    const auto destination = run_folder / "run";
    archive::ExportOptions options;
    options.sync_nanoseconds = std::make_shared<std::atomic<std::uint64_t>>(0);
    options.worker_threads = worker_threads;

    const double rss_before = peak_rss_mb();
    const auto wall_start = Clock::now();
    const auto cpu_start = ThreadCpuClock::now();
    const auto process_cpu_start = ProcessCpuClock::now();
    auto report = kind == Kind::Attachments ? archive::extract_attachments(*source, destination, options)
                                            : archive::export_items(*source, destination, kind == Kind::Mbox, options);
    cpu += seconds(ThreadCpuClock::now() - cpu_start);
    process_cpu += seconds(ProcessCpuClock::now() - process_cpu_start);
    wall += seconds(Clock::now() - wall_start);
    rss_growth = std::max(rss_growth, peak_rss_mb() - rss_before);
    if (!report) {
      state.SkipWithError(report.error().c_str());
      return;
    }
    synced += static_cast<double>(options.sync_nanoseconds->load()) / 1e9;

    state.PauseTiming();
    const auto produced = folder_bytes(destination, kind == Kind::Mbox ? ".mbox" : (kind == Kind::Eml ? ".eml" : ""));
    output += static_cast<double>(produced);
    const auto scratch = run_folder / "baseline";
    std::optional<double> disk_baseline = 0.0;
    if (kind == Kind::Eml) {
      std::uint64_t files = 0;
      disk_baseline = rewrite_one_at_a_time(destination, scratch, files);
      disk_baseline_amount += static_cast<double>(files);
    } else if (kind == Kind::Mbox) {
      std::filesystem::create_directories(scratch);
      disk_baseline = write_sequentially(scratch / "sequential.mbox", produced);
      disk_baseline_amount += static_cast<double>(produced) / 1e6;
    }
    if (!disk_baseline) {
      state.SkipWithError("baseline write failed");
      return;
    }
    disk_baseline_seconds += *disk_baseline;
    const auto baseline_start = ThreadCpuClock::now();
    baseline_bytes += static_cast<double>(produce_without_files(*source, kind == Kind::Attachments));
    baseline_seconds += seconds(ThreadCpuClock::now() - baseline_start);
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["items"] = static_cast<double>(items);
  state.counters["items/s"] = runs * static_cast<double>(items) / wall;
  // The syncs of files written on several threads overlap, so their sum may pass the wall time:
  // the figures without them then mean nothing and read 0.
  const double unsynced = synced < wall ? wall - synced : 0;
  state.counters["items/s_without_fsync"] = unsynced > 0 ? runs * static_cast<double>(items) / unsynced : 0;
  state.counters["MB/s"] = output / 1e6 / wall;
  state.counters["MB/s_without_fsync"] = unsynced > 0 ? output / 1e6 / unsynced : 0;
  state.counters["cpu_MB/s"] = output / 1e6 / cpu;
  // Every thread's processor time: beside the one-thread baseline, what the spread costs.
  state.counters["process_cpu_MB/s"] = output / 1e6 / process_cpu;
  state.counters["baseline_MB/s"] = baseline_seconds > 0 ? baseline_bytes / 1e6 / baseline_seconds : 0;
  state.counters["baseline_items/s"] = baseline_seconds > 0 ? runs * static_cast<double>(items) / baseline_seconds : 0;
  state.counters["fsync_s"] = synced / runs;
  state.counters["fsync_%"] = 100.0 * synced / wall;
  state.counters["output_MB"] = output / 1e6 / runs;
  state.counters["peak_rss_growth_MB"] = rss_growth;
  if (disk_baseline_seconds > 0 && kind == Kind::Eml) {
    state.counters["loop_files/s"] = disk_baseline_amount / disk_baseline_seconds;
    state.counters["x_loop"] =
        (runs * static_cast<double>(items) / wall) / (disk_baseline_amount / disk_baseline_seconds);
  }
  if (disk_baseline_seconds > 0 && kind == Kind::Mbox) {
    state.counters["sequential_write_MB/s"] = disk_baseline_amount / disk_baseline_seconds;
  }
  if (baseline_seconds > 0 && kind == Kind::Mbox) {
    state.counters["x_baseline"] = (output / wall) / (baseline_bytes / baseline_seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  options.item_count = bench_support::take_items_flag(line, 100'000);
  auto written = bench_support::BenchArchive::write("export-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  bench_state().archive = written->path();
  bench_state().output_root = std::filesystem::temp_directory_path() / "quillmere-export-bench";
  delete_outputs(bench_state().output_root);  // what an interrupted run left
  if (!line.smoke) wait_for_deleted_inodes();
  std::filesystem::create_directories(bench_state().output_root);

  struct Case {
    const char* name;
    Kind kind;
    std::optional<std::size_t> worker_threads;
  };
  for (const Case& entry : {Case{"EmlExport", Kind::Eml, std::nullopt}, Case{"EmlExport/OneThread", Kind::Eml, 0},
                            Case{"MboxExport", Kind::Mbox, std::nullopt}, Case{"MboxExport/OneThread", Kind::Mbox, 0},
                            Case{"ExtractAttachments", Kind::Attachments, std::nullopt}}) {
    auto* bench = benchmark::RegisterBenchmark(
        entry.name, [entry](benchmark::State& state) { run_export(state, entry.kind, entry.worker_threads); });
    bench->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  }
  const int result = bench_support::run_benchmarks(std::move(line));
  delete_outputs(bench_state().output_root);
  return result;
}
