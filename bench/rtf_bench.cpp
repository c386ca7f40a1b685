// rtf_bench.cpp - throughput of compressed-RTF decoding and RTF to text/HTML conversion.
//
// Builds a large synthetic RTF body in memory (a native one and an HTML-encapsulating one),
// compresses it with the test encoder, and reports MB/s of RTF produced or read, each beside a
// memcpy of the same number of bytes (the RTF produced, or read). `--smoke` runs every
// benchmark once on a tiny input so CI can check that the binary still works.
//
// The select_body figures include first-touch page faults: its buffers of this size go back to
// the system between iterations, so on a virtual machine they can read a third of the others.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/rtf/decompress_rtf.hpp"
#include "archive/rtf/rtf_to_text.hpp"
#include "archive/source/body_selection.hpp"
#include "pst_writer/lzfu_compressor.hpp"

#include "bench_support.hpp"

namespace {

constexpr std::size_t kFullSize = 16u << 20;
constexpr std::size_t kSmokeSize = 4u << 10;

std::string native_rtf(std::size_t target) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset204 "
      "Times;}}{\\colortbl;\\red0\\green0\\blue255;}\\uc1\\pard\\plain\\f0\\fs20 ";
  for (std::size_t line = 0; rtf.size() < target; ++line) {
    rtf += "\\pard\\sa200\\sl276\\slmult1 Paragraph ";
    rtf += std::to_string(line);
    rtf += " of the synthetic body, with {\\b bold} and {\\i italic} words, caf\\'e9 cr\\'e8me, ";
    rtf += "{\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} and \\u8364? signs\\tab then\\par\r\n";
  }
  rtf += "}";
  return rtf;
}

std::string html_rtf(std::size_t target) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
      "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}{\\*\\htmltag41 <body>}\r\n";
  for (std::size_t line = 0; rtf.size() < target; ++line) {
    rtf += "{\\*\\htmltag64 <p class=\"MsoNormal\">}\\htmlrtf {\\htmlrtf0 Line ";
    rtf += std::to_string(line);
    rtf +=
        " caf\\'e9 with a {\\*\\htmltag84 <b>}bold{\\*\\htmltag92 </b>} word\\htmlrtf }\\htmlrtf0 "
        "{\\*\\htmltag72 </p>}\\htmlrtf \\par\r\n\\htmlrtf0 ";
  }
  rtf += "{\\*\\htmltag73 </body>}{\\*\\htmltag27 </html>}}";
  return rtf;
}

struct Inputs {
  std::string native;
  std::string html;
  std::vector<std::uint8_t> native_compressed;
  std::vector<std::uint8_t> html_compressed;
};

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// Runs `pass` (over `rtf`'s bytes) beside a memcpy of as many bytes.
template <typename Pass>
void beside_memcpy(benchmark::State& state, const std::string& rtf, Pass pass) {
  bench_support::Beside beside;
  std::vector<std::uint8_t> scratch(rtf.size());  // touched before timing, so no page faults
  for (auto _ : state) {
    beside.measure([&] {
      pass();
      return rtf.size();
    });
    beside.baseline(state, [&] { return bench_support::copy_into(scratch, rtf.data(), rtf.size()); });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
  beside.report(state);
}

void register_benchmarks(const std::shared_ptr<const Inputs>& inputs, bool smoke) {
  auto decompress = [inputs](benchmark::State& state) {
    beside_memcpy(state, inputs->native, [&] {
      auto rtf = archive::decompress_rtf(inputs->native_compressed);
      if (!rtf) state.SkipWithError(rtf.error().to_string().c_str());
      benchmark::DoNotOptimize(rtf);
    });
  };
  auto native_to_text = [inputs](benchmark::State& state) {
    beside_memcpy(state, inputs->native,
                  [&] { benchmark::DoNotOptimize(archive::rtf_to_text(bytes_of(inputs->native))); });
  };
  auto html_to_html = [inputs](benchmark::State& state) {
    beside_memcpy(state, inputs->html, [&] { benchmark::DoNotOptimize(archive::rtf_to_text(bytes_of(inputs->html))); });
  };
  auto select_native = [inputs](benchmark::State& state) {
    archive::BodyParts parts;
    parts.rtf_compressed = inputs->native_compressed;
    parts.has_rtf = true;
    beside_memcpy(state, inputs->native, [&] { benchmark::DoNotOptimize(archive::select_body(parts)); });
  };
  auto select_html = [inputs](benchmark::State& state) {
    archive::BodyParts parts;
    parts.rtf_compressed = inputs->html_compressed;
    parts.has_rtf = true;
    beside_memcpy(state, inputs->html, [&] { benchmark::DoNotOptimize(archive::select_body(parts)); });
  };

  std::vector<benchmark::internal::Benchmark*> all = {
      benchmark::RegisterBenchmark("decompress_rtf/native", decompress),
      benchmark::RegisterBenchmark("rtf_to_text/native", native_to_text),
      benchmark::RegisterBenchmark("rtf_to_text/encapsulated_html", html_to_html),
      benchmark::RegisterBenchmark("select_body/native_rtf_only", select_native),
      benchmark::RegisterBenchmark("select_body/html_rtf_only", select_html),
  };
  for (auto* bench : all) {
    bench->Unit(benchmark::kMillisecond);
    if (smoke) bench->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  const bool smoke = line.smoke;

  auto inputs = std::make_shared<Inputs>();
  const std::size_t size = smoke ? kSmokeSize : kFullSize;
  inputs->native = native_rtf(size);
  inputs->html = html_rtf(size);
  inputs->native_compressed = quillmere_test::compress_lzfu(inputs->native);
  inputs->html_compressed = quillmere_test::compress_lzfu(inputs->html);
  register_benchmarks(inputs, smoke);

  return bench_support::run_benchmarks(std::move(line));
}
