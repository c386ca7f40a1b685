// listing_bench.cpp - how long the first page of a large folder takes, and a page of a folder
// already listed.
//
// Two archives with one folder of 10,000 message items each (permutation-encoded): the
// synthetic one, whose contents table has no rows, so that every row comes from the item's own
// properties (the slow road of a listing), and one whose contents table holds a row with the
// summary columns for every item (the usual road). `BM_FirstPage` times `list_folder_messages`
// with an empty cache (the whole folder read and sorted, then 100 rows cut), beside opening
// the same items' properties alone, in items per second; `BM_CachedPage` times a page of 100
// rows cut from the cached listing, in pages per second. `--smoke` runs once on tiny archives.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "listing/list_folder_messages.hpp"
#include "pst_writer/listed_archive.hpp"
#include "pst_writer/synthetic_archive.hpp"
#include "pst_writer/temp_file.hpp"
#include "service/folders/folder_info.hpp"
#include "session/item_id.hpp"
#include "session/shared_source.hpp"

#include "bench_support.hpp"

namespace {

constexpr std::uint64_t kPageRows = 100;

/// The archives by benchmark argument: 0 without contents-table rows, 1 with them.
std::filesystem::path& archive_path(std::int64_t which) {
  static std::filesystem::path paths[2];
  return paths[which == 0 ? 0 : 1];
}

/// The open archive's parts a listing needs, over the benchmark archive.
struct OpenFolder {
  std::unique_ptr<service::SharedSource> shared;
  service::FolderIndex index;
  std::uint32_t folder = 0;
  std::string folder_id;
  std::uint64_t items = 0;
};

std::optional<OpenFolder> open_folder(benchmark::State& state) {
  auto source = archive::ArchiveSource::open(archive_path(state.range(0)));
  if (!source) {
    state.SkipWithError("open failed");
    return std::nullopt;
  }
  OpenFolder open;
  open.folder = pst_writer::synthetic_folder_nid(0);
  open.items = source->folder_item_ids(open.folder).size();
  open.index[open.folder] = service::FolderInfo{.item_count = open.items, .nid = open.folder};
  open.folder_id = service::format_item_id(1, open.folder);
  open.shared = std::make_unique<service::SharedSource>(std::move(*source));
  return open;
}

bool list_page(OpenFolder& open, service::ListingCache& cache, std::uint64_t offset) {
  auto page =
      service::list_folder_messages(*open.shared, cache, open.index, 1, open.folder, open.folder_id, offset, kPageRows);
  benchmark::DoNotOptimize(page);
  return page.has_value() && page->total == open.items;
}

void BM_FirstPage(benchmark::State& state) {
  auto open = open_folder(state);
  if (!open) return;
  const std::vector<std::uint32_t> ids = open->shared->source.folder_item_ids(open->folder);
  bench_support::Beside beside;
  for (auto _ : state) {
    bool listed = false;
    beside.measure([&] {
      service::ListingCache cache;
      listed = list_page(*open, cache, 0);
      return open->items;
    });
    if (!listed) {
      state.SkipWithError("the page is wrong");
      return;
    }
    beside.baseline(state, [&] {
      std::size_t opened = 0;
      for (const std::uint32_t nid : ids) {
        auto properties = open->shared->source.open_item_properties(nid);
        if (properties) ++opened;
        benchmark::DoNotOptimize(properties);
      }
      return opened;
    });
  }
  state.counters["items"] = static_cast<double>(open->items);
  beside.report(state, "items", 1);
}

void BM_CachedPage(benchmark::State& state) {
  auto open = open_folder(state);
  if (!open) return;
  service::ListingCache cache;
  if (!list_page(*open, cache, 0)) {
    state.SkipWithError("the page is wrong");
    return;
  }
  std::uint64_t offset = 0;
  for (auto _ : state) {
    if (!list_page(*open, cache, offset)) {
      state.SkipWithError("the page is wrong");
      return;
    }
    offset = (offset + kPageRows) % (open->items + 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_FirstPage)->ArgName("table_rows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedPage)->ArgName("table_rows")->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  options.folder_count = 1;
  options.item_count = 10'000;
  auto written = bench_support::BenchArchive::write("listing-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  archive_path(0) = written->path();
  auto table = pst_writer::build_listed_archive(line.smoke ? 200 : options.item_count).write_temp_file();
  if (!table) {
    std::fprintf(stderr, "could not write the benchmark archive: %s\n", table.error().c_str());
    return 1;
  }
  archive_path(1) = table->path();
  return bench_support::run_benchmarks(std::move(line));
}
