// The decode entry points: replacement, byte-order marks, appending, and properties every decoder
// keeps on arbitrary input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/encoding.hpp"
#include "text_test_support.hpp"

namespace {

using text::Encoding;
using namespace text_test;

TEST(ReplacementDecoder, Cases) {
  EXPECT_EQ(text::decode(hex(""), Encoding::Replacement).text, "");
  EXPECT_FALSE(text::decode(hex(""), Encoding::Replacement).lossy);
  for (const char* input : {"41", "00", "1B 24 29 43 0E 21 21 0F", "EF BB BF 41"}) {
    const auto got = text::decode(hex(input), Encoding::Replacement);
    EXPECT_EQ(got.text, utf8({R})) << input;
    EXPECT_TRUE(got.lossy) << input;
  }
  const std::string long_input(100000, 'x');
  EXPECT_EQ(text::decode(long_input, Encoding::Replacement).text, utf8({R}));
}

TEST(SniffBom, Marks) {
  EXPECT_EQ(text::sniff_bom(hex("EF BB BF"))->encoding, Encoding::Utf8);
  EXPECT_EQ(text::sniff_bom(hex("EF BB BF"))->length, 3u);
  EXPECT_EQ(text::sniff_bom(hex("FE FF 00"))->encoding, Encoding::Utf16Be);
  EXPECT_EQ(text::sniff_bom(hex("FF FE"))->encoding, Encoding::Utf16Le);
  EXPECT_EQ(text::sniff_bom(hex("FF FE"))->length, 2u);
  EXPECT_FALSE(text::sniff_bom(hex("EF BB")).has_value());
  EXPECT_FALSE(text::sniff_bom(hex("FF")).has_value());
  EXPECT_FALSE(text::sniff_bom(hex("")).has_value());
  EXPECT_FALSE(text::sniff_bom(hex("41 FF FE")).has_value());
}

TEST(DecodeWithBom, MarkOverridesTheEncoding) {
  struct Case {
    const char* input;
    Encoding fallback;
    std::string text;
    bool lossy;
  };
  const std::vector<Case> cases = {
      {"EF BB BF 41", Encoding::Windows1252, "A", false},
      {"EF BB BF C3 A9", Encoding::ShiftJis, utf8({0xE9}), false},
      {"FF FE 41 00", Encoding::Utf8, "A", false},
      {"FE FF 00 41", Encoding::Windows1252, "A", false},
      {"FF FE 41 00", Encoding::Replacement, "A", false},
      {"41 42", Encoding::Replacement, utf8({R}), true},
      {"E9", Encoding::Windows1252, utf8({0xE9}), false},
      {"E9", Encoding::Utf8, utf8({R}), true},
      {"EF BB", Encoding::Utf8, utf8({R}), true},
      {"EF BB BF EF BB BF", Encoding::Utf8, utf8({0xFEFF}), false},
      {"", Encoding::Utf16Le, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto bytes = hex(c.input);
    const auto got = text::decode_with_bom(bytes, c.fallback);
    EXPECT_EQ(got.text, c.text) << show(got.text);
    EXPECT_EQ(got.lossy, c.lossy);
    const std::string as_text(bytes.begin(), bytes.end());
    EXPECT_EQ(text::decode_with_bom(as_text, c.fallback).text, c.text);
  }
}

TEST(DecodeAppend, AppendsToWhatIsThere) {
  std::string out = "prefix:";
  EXPECT_FALSE(text::decode_append(hex("63 61 66 E9"), Encoding::Windows1252, out));
  EXPECT_EQ(out, "prefix:caf" + utf8({0xE9}));
  EXPECT_TRUE(text::decode_append(hex("FF"), Encoding::Utf8, out));
  EXPECT_EQ(out, "prefix:caf" + utf8({0xE9, R}));
  EXPECT_FALSE(text::decode_append(hex(""), Encoding::Utf8, out));
  EXPECT_EQ(out, "prefix:caf" + utf8({0xE9, R}));
}

TEST(DecodeAppend, StringViewOverload) {
  const auto got = text::decode(std::string_view("\x41\xE9"), Encoding::Windows1252);
  EXPECT_EQ(got.text, utf8({'A', 0xE9}));
}

// Bytes drawn mostly from those that matter to each decoder, so that random strings reach the
// interesting states.
std::vector<std::uint8_t> random_input(std::mt19937& random, std::size_t length) {
  static const std::vector<std::uint8_t> interesting = {
      0x00, 0x0E, 0x0F, 0x1B, 0x24, 0x28, 0x30, 0x39, 0x40, 0x41, 0x42, 0x49, 0x4A, 0x5C, 0x5F,
      0x7E, 0x7F, 0x80, 0x81, 0x84, 0x87, 0x88, 0x8E, 0x8F, 0x90, 0x9F, 0xA0, 0xA1, 0xA4, 0xA6,
      0xBF, 0xC2, 0xDF, 0xD8, 0xDC, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xFC, 0xFD, 0xFE, 0xFF};
  std::uniform_int_distribution<int> coin(0, 3);
  std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
  std::uniform_int_distribution<int> any(0, 255);
  std::vector<std::uint8_t> bytes(length);
  for (auto& b : bytes) {
    b = coin(random) == 0 ? static_cast<std::uint8_t>(any(random)) : interesting[pick(random)];
  }
  return bytes;
}

bool ascii_compatible(Encoding encoding) {
  return encoding != Encoding::Utf16Le && encoding != Encoding::Utf16Be && encoding != Encoding::Replacement;
}

// For every encoding and many random inputs: the output is well-formed UTF-8 of scalar values and
// at most three bytes per input byte; decoding is deterministic; appending equals decoding; and
// for ASCII-compatible encodings a printable ASCII prefix of any length (the fast path's blocks
// included) decodes to itself and leaves the rest decoded as without it.
TEST(AllDecoders, PropertiesOnArbitraryInput) {
  std::mt19937 random(1104);
  std::uniform_int_distribution<std::size_t> length_of(0, 48);
  std::uniform_int_distribution<int> printable(0x20, 0x7E);
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    SCOPED_TRACE(std::string(text::encoding_name(encoding)));
    for (int round = 0; round < 3000; ++round) {
      const auto input = random_input(random, length_of(random));
      const auto got = text::decode(input, encoding);
      ASSERT_TRUE(text_test::code_points(got.text).has_value()) << round;
      ASSERT_LE(got.text.size(), 3 * input.size() + 3);
      // Every error writes U+FFFD, so lossy output always shows one.
      if (got.lossy) {
        EXPECT_NE(got.text.find(utf8({R})), std::string::npos) << round;
      }
      EXPECT_EQ(text::decode(input, encoding).text, got.text);
      std::string appended = "x";
      EXPECT_EQ(text::decode_append(input, encoding, appended), got.lossy);
      EXPECT_EQ(appended, "x" + got.text);

      if (ascii_compatible(encoding)) {
        std::vector<std::uint8_t> prefixed(static_cast<std::size_t>(round % 40), 0);
        for (auto& b : prefixed) b = static_cast<std::uint8_t>(printable(random));
        const std::string prefix(prefixed.begin(), prefixed.end());
        prefixed.insert(prefixed.end(), input.begin(), input.end());
        const auto with_prefix = text::decode(prefixed, encoding);
        EXPECT_EQ(with_prefix.text, prefix + got.text) << round;
        EXPECT_EQ(with_prefix.lossy, got.lossy) << round;
      }
    }
  }
}

// Large inputs through every decoder: the buffer bound holds at the worst case (every byte an
// error) and for long runs of the fast paths.
TEST(AllDecoders, LargeInputs) {
  const std::vector<std::uint8_t> errors(100000, 0xFF);
  const std::vector<std::uint8_t> ascii(100003, 'a');
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    SCOPED_TRACE(std::string(text::encoding_name(encoding)));
    const auto bad = text::decode(errors, encoding);
    EXPECT_LE(bad.text.size(), 3 * errors.size());
    EXPECT_TRUE(text_test::code_points(bad.text).has_value());
    const auto good = text::decode(ascii, encoding);
    EXPECT_TRUE(text_test::code_points(good.text).has_value());
    if (ascii_compatible(encoding)) {
      EXPECT_EQ(good.text, std::string(ascii.begin(), ascii.end()));
      EXPECT_FALSE(good.lossy);
    }
  }
  // The UTF-8 worst case: every byte its own error.
  const auto utf8_bad = text::decode(errors, Encoding::Utf8);
  EXPECT_EQ(utf8_bad.text.size(), 3 * errors.size());
  // ISO-2022-JP's worst case: a leading byte and ESC, again and again (two errors per pair).
  std::vector<std::uint8_t> iso = {0x1B, 0x24, 0x42};
  for (int i = 0; i < 30000; ++i) {
    iso.push_back(0x24);
    iso.push_back(0x1B);
  }
  const auto iso_bad = text::decode(iso, Encoding::Iso2022Jp);
  EXPECT_LE(iso_bad.text.size(), 3 * iso.size());
  EXPECT_TRUE(iso_bad.lossy);
}

}  // namespace
