// view_bench.cpp - the item view: the display sanitiser over mail-shaped HTML, one item view
// through the service, and the sanitiser's worst nesting input.
//
// `BM_Sanitize` runs `sanitize_email_html` over about 100 KB of newsletter-shaped HTML (nested
// tables, inline styles, links, remote and inline images) beside a plain copy of the same
// bytes, in MB/s. `BM_ItemView` times `Service::get_message` on items of the
// synthetic archive (aim: under 10 ms for an ordinary item) beside reading the same item alone.
// `BM_DeepNesting` times 100,000 nested <div> elements and reports the peak resident size.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/source/archive_source.hpp"
#include "bench_support.hpp"
#include "html/sanitize_email_html.hpp"
#include "service/session/service.hpp"
#include "session/item_id.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path& archive_path() {
  static std::filesystem::path path;
  return path;
}

/// About `bytes` of HTML shaped like a newsletter.
std::string newsletter(std::size_t bytes) {
  std::string html = "<html><head><style>td{font-family:Arial;color:#333} .x{margin:0}</style></head><body>";
  for (int block = 0; html.size() < bytes; ++block) {
    html += fmt::format(
        "<table width=\"600\" cellpadding=\"0\" style=\"border:1px solid #ccc;background-color:#fafafa\"><tr>"
        "<td style=\"padding:8px;font-size:14px\"><a href=\"https://news.example.com/item/{0}?utm=mail\">"
        "<img src=\"https://cdn.example.com/img/{0}.png\" width=\"120\" alt=\"Item {0}\"></a></td>"
        "<td class=\"x\"><h2 style=\"margin:0 0 4px 0\">Story number {0}</h2><p>Lorem ipsum dolor sit amet, "
        "<b>consectetur</b> adipiscing elit, <i>sed do</i> eiusmod tempor &amp; incididunt ut labore.</p>"
        "<img src=\"cid:logo@example\"><span onclick=\"track({0})\">Read more</span></td></tr></table>\n",
        block);
  }
  return html + "</body></html>";
}

void BM_Sanitize(benchmark::State& state) {
  const std::string html = newsletter(100 * 1024);
  const auto images = std::make_shared<const service::InlineImageMap>(
      service::InlineImageMap{{"logo@example", "data:image/png;base64,iVBORw0KGgo="}});
  bench_support::Beside beside;
  std::vector<std::uint8_t> scratch;
  for (auto _ : state) {
    beside.measure([&] {
      auto safe = service::sanitize_email_html(html, images);
      benchmark::DoNotOptimize(safe);
      return html.size();
    });
    beside.baseline(state, [&] { return bench_support::copy_into(scratch, html.data(), html.size()); });
  }
  beside.report(state);
}

void BM_ItemView(benchmark::State& state) {
  service::Service svc(service::ServiceConfig::over(std::filesystem::temp_directory_path() / "quillmere-view-bench"),
                       [](const service::IndexStatus&) {});
  if (!svc.open_archive(archive_path().string())) {
    state.SkipWithError("open failed");
    return;
  }
  auto source = archive::ArchiveSource::open(archive_path());
  if (!source) {
    state.SkipWithError("open failed");
    return;
  }
  const auto items = source->item_ids();
  double view_seconds = 0, read_seconds = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::uint32_t nid = items[(next++ * 7919) % items.size()];
    auto start = Clock::now();
    auto view = svc.get_message(service::format_item_id(1, nid), {});
    view_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(view);
    start = Clock::now();
    auto record = source->read_item(nid);
    read_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(record);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["view_ms"] = 1000 * view_seconds / n;
  state.counters["baseline_read_item_ms"] = 1000 * read_seconds / n;
  svc.close_archive();
}

void BM_DeepNesting(benchmark::State& state) {
  std::string html;
  for (int i = 0; i < 100'000; ++i) html += "<div>";
  html += "deep";
  const auto images = std::make_shared<const service::InlineImageMap>();
  for (auto _ : state) {
    auto safe = service::sanitize_email_html(html, images);
    benchmark::DoNotOptimize(safe);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_Sanitize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemView)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DeepNesting)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  pst_writer::SyntheticArchiveOptions options;
  options.crypt_byte = 1;
  options.item_count = 10'000;
  auto written = bench_support::BenchArchive::write("view-bench", line.smoke, options);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  archive_path() = written->path();
  return bench_support::run_benchmarks(std::move(line));
}
