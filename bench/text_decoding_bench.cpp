// text_decoding_bench - decoding throughput of the text layer (pff_text) in MB/s of input.
//
// Every string of an archive goes through these decoders, so they are measured on the encodings
// PST files carry most: windows-1252 (8-bit strings), UTF-8 (HTML bodies), UTF-16LE (PT_UNICODE
// strings) and GBK (Chinese 8-bit strings and bodies), each on ASCII-heavy text (mail: markup,
// addresses, English) and on text mostly outside ASCII, as whole bodies of 1 MiB and as many short
// property-sized strings through the PST entry points. Each beside a memcpy of the same bytes
// (string by string for the short strings).
//
// Run a Release build by hand for figures: build/release/bench/text_decoding_bench
// `--smoke` runs every benchmark a few iterations on small inputs and exits (CI runs it as a test).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_pages.hpp"
#include "text/encoding.hpp"
#include "text/utf8.hpp"

#include "bench_support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void append_utf16le(Bytes& out, char32_t cp) {
  auto unit = [&](std::uint32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  const auto c = static_cast<std::uint32_t>(cp);
  if (c < 0x10000) {
    unit(c);
  } else {
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

constexpr std::string_view kEnglish =
    "Dear team, please find the minutes of Tuesday's meeting attached. <p style=\"margin:0\">"
    "The next review is on 12 March at 10:00 in room 4.</p> Regards, J. Smith "
    "<mailto:j.smith@example.com> ";

/// Text as code points: `foreign_percent` of the characters come from `foreign`, the rest is
/// English (ASCII) text.
std::vector<char32_t> make_text(std::size_t count, int foreign_percent, const std::vector<char32_t>& foreign,
                                std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> pick(0, foreign.size() - 1);
  std::vector<char32_t> text;
  text.reserve(count);
  std::size_t english = 0;
  while (text.size() < count) {
    if (percent(random) < foreign_percent) {
      text.push_back(foreign[pick(random)]);
    } else {
      text.push_back(static_cast<char32_t>(kEnglish[english++ % kEnglish.size()]));
    }
  }
  return text;
}

const std::vector<char32_t> kLatin = {0xE9, 0xE8,   0xE0,   0xFC,   0xF6,   0xE4, 0xDF,
                                      0xE7, 0x20AC, 0x2019, 0x201C, 0x201D, 0xA0, 0xF1};
const std::vector<char32_t> kCjk = {0x4F60, 0x597D, 0x4E2D, 0x6587, 0x4F1A, 0x8BAE, 0x7EAA,
                                    0x8981, 0x9644, 0x4EF6, 0x65F6, 0x95F4, 0x3002, 0xFF0C};

Bytes windows1252(const std::vector<char32_t>& text) {
  Bytes out;
  for (const char32_t cp : text) {
    switch (cp) {
      case 0x20AC:
        out.push_back(0x80);
        break;
      case 0x2019:
        out.push_back(0x92);
        break;
      case 0x201C:
        out.push_back(0x93);
        break;
      case 0x201D:
        out.push_back(0x94);
        break;
      default:
        out.push_back(static_cast<std::uint8_t>(cp));
        break;  // ASCII and Latin-1
    }
  }
  return out;
}

Bytes utf8(const std::vector<char32_t>& text) {
  std::string out;
  for (const char32_t cp : text) text::utf8::append(out, cp);
  return Bytes(out.begin(), out.end());
}

Bytes utf16le(const std::vector<char32_t>& text) {
  Bytes out;
  for (const char32_t cp : text) append_utf16le(out, cp);
  return out;
}

/// GBK text: English, and with `chinese_percent` probability a two-byte GB2312 hanzi (leading
/// 0xB0..0xF7, trailing 0xA1..0xFE, all mapped).
Bytes gbk(std::size_t size, int chinese_percent, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> lead(0xB0, 0xD6);
  std::uniform_int_distribution<int> trail(0xA1, 0xFE);
  Bytes out;
  std::size_t english = 0;
  while (out.size() < size) {
    if (percent(random) < chinese_percent) {
      out.push_back(static_cast<std::uint8_t>(lead(random)));
      out.push_back(static_cast<std::uint8_t>(trail(random)));
    } else {
      out.push_back(static_cast<std::uint8_t>(kEnglish[english++ % kEnglish.size()]));
    }
  }
  return out;
}

/// Decodes every string in `strings` with `decode` each iteration, beside a memcpy of each.
template <typename Decode>
void bench_strings(benchmark::State& state, const std::vector<Bytes>& strings, Decode decode) {
  bench_support::Beside beside;
  Bytes scratch;
  std::size_t bytes_per_iteration = 0;
  for (const auto& s : strings) bytes_per_iteration += s.size();
  for (auto _ : state) {
    beside.measure([&] {
      for (const auto& s : strings) {
        auto result = decode(s);
        benchmark::DoNotOptimize(result.text.data());
      }
      benchmark::ClobberMemory();
      return bytes_per_iteration;
    });
    beside.baseline(state, [&] {
      for (const auto& s : strings) bench_support::copy_into(scratch, s.data(), s.size());
      return bytes_per_iteration;
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes_per_iteration));
  beside.report(state);
}

void bench_decode(benchmark::State& state, const Bytes& input, text::Encoding encoding) {
  bench_strings(state, {input}, [encoding](const Bytes& s) { return text::decode(s, encoding); });
}

/// Property-sized strings (20 to 200 bytes) cut from a body, decoded one by one.
std::vector<Bytes> cut(const Bytes& body, std::size_t count, bool even) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> length(20, 200);
  std::vector<Bytes> out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t n = length(random);
    if (even) n &= ~std::size_t{1};
    if (at + n > body.size()) at = 0;
    out.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(at),
                     body.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return out;
}

void bench_8bit_strings(benchmark::State& state, const std::vector<Bytes>& strings, std::uint32_t code_page) {
  bench_strings(state, strings, [code_page](const Bytes& s) { return text::decode_8bit_string(s, code_page); });
}

void bench_utf16_strings(benchmark::State& state, const std::vector<Bytes>& strings) {
  bench_strings(state, strings, [](const Bytes& s) { return text::decode_utf16le(s); });
}

struct Inputs {
  Bytes w1252_ascii, w1252_western, utf8_ascii, utf8_cjk, utf16_ascii, utf16_cjk, gbk_ascii, gbk_chinese;
};

Inputs make_inputs(std::size_t characters) {
  Inputs in;
  in.w1252_ascii = windows1252(make_text(characters, 2, kLatin, 1));
  in.w1252_western = windows1252(make_text(characters, 15, kLatin, 2));
  in.utf8_ascii = utf8(make_text(characters, 2, kLatin, 3));
  in.utf8_cjk = utf8(make_text(characters / 3, 90, kCjk, 4));
  in.utf16_ascii = utf16le(make_text(characters / 2, 2, kLatin, 5));
  in.utf16_cjk = utf16le(make_text(characters / 2, 90, kCjk, 6));
  in.gbk_ascii = gbk(characters, 3, 7);
  in.gbk_chinese = gbk(characters, 90, 8);
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  const bool smoke = line.smoke;

  static const Inputs in = make_inputs(smoke ? 4096 : (1u << 20));
  static const std::vector<Bytes> short_1252 = cut(in.w1252_western, smoke ? 20 : 5000, false);
  static const std::vector<Bytes> short_gbk = cut(in.gbk_chinese, smoke ? 20 : 5000, false);
  static const std::vector<Bytes> short_utf16 = cut(in.utf16_ascii, smoke ? 20 : 5000, true);

  using text::Encoding;
  std::vector<benchmark::internal::Benchmark*> registered = {
      benchmark::RegisterBenchmark("decode/windows-1252/ascii-heavy", bench_decode, in.w1252_ascii,
                                   Encoding::Windows1252),
      benchmark::RegisterBenchmark("decode/windows-1252/western", bench_decode, in.w1252_western,
                                   Encoding::Windows1252),
      benchmark::RegisterBenchmark("decode/UTF-8/ascii-heavy", bench_decode, in.utf8_ascii, Encoding::Utf8),
      benchmark::RegisterBenchmark("decode/UTF-8/cjk", bench_decode, in.utf8_cjk, Encoding::Utf8),
      benchmark::RegisterBenchmark("decode/UTF-16LE/ascii-heavy", bench_decode, in.utf16_ascii, Encoding::Utf16Le),
      benchmark::RegisterBenchmark("decode/UTF-16LE/cjk", bench_decode, in.utf16_cjk, Encoding::Utf16Le),
      benchmark::RegisterBenchmark("decode/GBK/ascii-heavy", bench_decode, in.gbk_ascii, Encoding::Gbk),
      benchmark::RegisterBenchmark("decode/GBK/chinese", bench_decode, in.gbk_chinese, Encoding::Gbk),
      benchmark::RegisterBenchmark("strings/decode_8bit_string/1252", bench_8bit_strings, short_1252, 1252u),
      benchmark::RegisterBenchmark("strings/decode_8bit_string/936", bench_8bit_strings, short_gbk, 936u),
      benchmark::RegisterBenchmark("strings/decode_utf16le", bench_utf16_strings, short_utf16),
  };
  for (auto* b : registered) {
    b->Unit(benchmark::kMicrosecond);
    if (smoke) b->Iterations(3);
  }

  return bench_support::run_benchmarks(std::move(line));
}
