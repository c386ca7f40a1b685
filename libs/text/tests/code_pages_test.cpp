// code_pages_test.cpp - code pages, decode_8bit_string and decode_utf16le.
#include "text/code_pages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text_test_support.hpp"

namespace {

using text::DecodedText;
using text::Encoding;
using namespace text_test;

// ---------------------------------------------------------------------------------------------
// The code page table.

TEST(CodePages, TableIsComplete) {
  // Several numbers may share one encoding (936, 20936 and 51936 all give Gbk), but each number
  // may appear in one row only, because the count check after the loop compares the rows with the
  // numbers found. The Replacement rows count as mapped: for 50225 the lookup must return
  // Encoding::Replacement, not nullopt.
  const std::vector<std::pair<std::uint16_t, Encoding>> table = {
      {866, Encoding::Ibm866},
      {874, Encoding::Windows874},
      {28601, Encoding::Windows874},
      {932, Encoding::ShiftJis},
      {936, Encoding::Gbk},
      {20936, Encoding::Gbk},
      {51936, Encoding::Gbk},
      {949, Encoding::EucKr},
      {20949, Encoding::EucKr},
      {51949, Encoding::EucKr},
      {950, Encoding::Big5},
      {951, Encoding::Big5},
      {1200, Encoding::Utf16Le},
      {21010, Encoding::Utf16Le},
      {1201, Encoding::Utf16Be},
      {1250, Encoding::Windows1250},
      {1251, Encoding::Windows1251},
      {1252, Encoding::Windows1252},
      {28591, Encoding::Windows1252},
      {1253, Encoding::Windows1253},
      {1254, Encoding::Windows1254},
      {28599, Encoding::Windows1254},
      {1255, Encoding::Windows1255},
      {1256, Encoding::Windows1256},
      {1257, Encoding::Windows1257},
      {1258, Encoding::Windows1258},
      {10000, Encoding::Macintosh},
      {10007, Encoding::XMacCyrillic},
      {10017, Encoding::XMacCyrillic},
      {20866, Encoding::Koi8R},
      {20932, Encoding::EucJp},
      {21866, Encoding::Koi8U},
      {28592, Encoding::Iso8859_2},
      {28593, Encoding::Iso8859_3},
      {28594, Encoding::Iso8859_4},
      {28595, Encoding::Iso8859_5},
      {28596, Encoding::Iso8859_6},
      {28597, Encoding::Iso8859_7},
      {28598, Encoding::Iso8859_8},
      {28600, Encoding::Iso8859_10},
      {28603, Encoding::Iso8859_13},
      {28604, Encoding::Iso8859_14},
      {28605, Encoding::Iso8859_15},
      {28606, Encoding::Iso8859_16},
      {38598, Encoding::Iso8859_8I},
      {50220, Encoding::Iso2022Jp},
      {50221, Encoding::Iso2022Jp},
      {50222, Encoding::Iso2022Jp},
      {50225, Encoding::Replacement},
      {50227, Encoding::Replacement},
      {52936, Encoding::Replacement},
      {54936, Encoding::Gb18030},
      {65001, Encoding::Utf8},
  };
  // Counts the numbers for which the lookup gives an encoding, whatever that encoding is.
  std::size_t mapped = 0;
  // The counter is wider than a code page. A 16-bit counter would wrap from 0xFFFF to 0, the
  // condition would stay true and the loop would never end.
  for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
    const auto code_page = static_cast<std::uint16_t>(cp);
    // Starts empty, so a number without a row must give nullopt. That makes the sweep catch extra
    // entries in the lookup as well as missing or wrong ones.
    std::optional<Encoding> expected;
    for (const auto& [number, encoding] : table) {
      if (number == code_page) expected = encoding;
    }
    EXPECT_EQ(text::lookup_code_page(code_page), expected) << "code page " << cp;
    if (text::lookup_code_page(code_page)) ++mapped;
  }
  // Guards the table above as well as the lookup: a number listed twice would be found once by the
  // sweep but counted twice in table.size().
  EXPECT_EQ(mapped, table.size());
  // Every encoding of the standard but x-user-defined has a code page.
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    // The cast relies on the enumerators running without gaps from 0 to kEncodingCount - 1. A
    // newly added encoding therefore fails here until a row above names it.
    const auto encoding = static_cast<Encoding>(e);
    bool found = false;
    for (const auto& entry : table) found = found || entry.second == encoding;
    // Checks both directions at once: XUserDefined must have no row, and every other encoding must
    // have at least one.
    EXPECT_EQ(found, encoding != Encoding::XUserDefined) << text::encoding_name(encoding);
  }
}

// 20127 is absent from this lookup and yet decodes as windows-1252, as the next test shows, so
// encoding_for_code_page has to treat it apart from the table. 0 and 65535 are the two ends of the
// 16-bit range.
TEST(CodePages, UsAsciiIsNotInTheTable) {
  EXPECT_EQ(text::lookup_code_page(20127), std::nullopt);
  EXPECT_EQ(text::lookup_code_page(0), std::nullopt);
  EXPECT_EQ(text::lookup_code_page(437), std::nullopt);
  EXPECT_EQ(text::lookup_code_page(65535), std::nullopt);
}

TEST(CodePages, EncodingForCodePage) {
  EXPECT_EQ(text::encoding_for_code_page(1200), Encoding::Utf16Le);
  // The one number here that lookup_code_page rejects and this function accepts. Code that needs
  // an encoding for 20127 must therefore ask this function.
  EXPECT_EQ(text::encoding_for_code_page(20127), Encoding::Windows1252);
  EXPECT_EQ(text::encoding_for_code_page(65001), Encoding::Utf8);
  EXPECT_EQ(text::encoding_for_code_page(1252), Encoding::Windows1252);
  EXPECT_EQ(text::encoding_for_code_page(932), Encoding::ShiftJis);
  EXPECT_EQ(text::encoding_for_code_page(1201), Encoding::Utf16Be);
  EXPECT_EQ(text::encoding_for_code_page(12345), std::nullopt);
  EXPECT_EQ(text::encoding_for_code_page(0), std::nullopt);
  // Values above 65535 give nothing, even when their low 16 bits are a known code page.
  EXPECT_EQ(text::encoding_for_code_page(65536), std::nullopt);
  EXPECT_EQ(text::encoding_for_code_page(99999), std::nullopt);
  // The sum is 66788. Narrowed to 16 bits it would become 1252 and wrongly give Windows1252, so
  // the range has to be checked before any narrowing.
  EXPECT_EQ(text::encoding_for_code_page(0x10000 + 1252), std::nullopt);
  EXPECT_EQ(text::encoding_for_code_page(0xFFFFFFFF), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// decode_8bit_string: a table of cases.

struct EightBitCase {
  const char* note;
  const char* input;  // hex
  // nullopt means that no code page was given, which differs from giving an unknown one: both
  // decode as windows-1252, but the unknown one also sets fell_back.
  std::optional<std::uint32_t> code_page;
  // A std::string, not a C string, because some rows expect a zero character in the middle:
  // utf8({'A', 0, 'B'}) has three bytes, and a C string would end after the first.
  std::string text;
  // The code page the result must carry. It is the given number when that is known, even if a
  // byte-order mark made the decoder use another encoding, and 1252 when the number is absent or
  // unknown. So 28591 stays 28591 although it shares its encoding with 1252.
  std::uint32_t reported;
  // True just for a code page that was given but is unknown, and still true when a mark settles
  // the encoding, as in the 99999 rows that start with FF FE or EF BB BF.
  bool fell_back;
  bool lossy;
};

// The rows are built on the first call and live until the program ends, so the returned reference
// stays valid and no caller copies them.
const std::vector<EightBitCase>& eight_bit_cases() {
  // The encoding is settled first, from a mark if there is one and otherwise from the code page,
  // and this decides how trailing zeros go. With 1200, 41 00 42 00 00 holds the units 0041 and
  // 0042 plus a spare zero byte, which is dropped without loss. 41 00 42 ends in half a unit that
  // is not zero, so it gives A, U+FFFD and lossy. With 50225, 00 00 is trimmed to nothing before
  // decoding, so no U+FFFD appears, while 41 42 43 gives a single one for the whole input.
  static const std::vector<EightBitCase> cases = {
      // Edge cases of code-page decoding.
      {"cafe, no code page", "63 61 66 E9 00 00", std::nullopt, utf8({'c', 'a', 'f', 0xE9}), 1252, false, false},
      {"cafe, 1252", "63 61 66 E9 00 00", 1252, utf8({'c', 'a', 'f', 0xE9}), 1252, false, false},
      {"cafe, 28591", "63 61 66 E9 00 00", 28591, utf8({'c', 'a', 'f', 0xE9}), 28591, false, false},
      {"cafe, 20127 stays 20127", "63 61 66 E9 00 00", 20127, utf8({'c', 'a', 'f', 0xE9}), 20127, false, false},
      {"1253 alpha", "E1", 1253, utf8({0x03B1}), 1253, false, false},
      {"unknown 99999", "63 61 66 E9", 99999, utf8({'c', 'a', 'f', 0xE9}), 1252, true, false},
      {"unknown 12345", "63 61 66 E9", 12345, utf8({'c', 'a', 'f', 0xE9}), 1252, true, false},
      {"65001 lone FF", "FF", 65001, utf8({0xFFFD}), 65001, false, true},
      {"50225 non-empty", "41 42 43", 50225, utf8({0xFFFD}), 50225, false, true},
      {"50227 non-empty", "1B 24 29 43 0E 21 21", 50227, utf8({0xFFFD}), 50227, false, true},
      {"52936 non-empty", "7E 7B 41", 52936, utf8({0xFFFD}), 52936, false, true},
      {"UTF-8 mark honoured", "EF BB BF 41", 1252, "A", 1252, false, false},
      {"UTF-16LE mark, no code page (the mended fault)", "FF FE 41 00 42 00", std::nullopt, "AB", 1252, false, false},
      {"FE FF, no code page", "FE FF", std::nullopt, "", 1252, false, false},
      {"FE FF, 1252", "FE FF", 1252, "", 1252, false, false},
      {"FE FF, 65001", "FE FF", 65001, "", 65001, false, false},
      {"FE FF, 50225", "FE FF", 50225, "", 50225, false, false},
      {"FE FF, 99999", "FE FF", 99999, "", 1252, true, false},

      // Trailing zeros.
      {"empty", "", std::nullopt, "", 1252, false, false},
      {"all zero bytes", "00 00 00", 1252, "", 1252, false, false},
      {"zero inside stays", "41 00 42 00", 1252, utf8({'A', 0, 'B'}), 1252, false, false},
      {"50225 only zeros is empty", "00 00", 50225, "", 50225, false, false},
      {"UTF-8 mark then zeros", "EF BB BF 41 00 00", std::nullopt, "A", 1252, false, false},
      {"UTF-8 code page", "E2 82 AC 00", 65001, utf8({0x20AC}), 65001, false, false},

      // UTF-16 drops zero code units, not bytes.
      {"1200", "41 00 42 00 00 00", 1200, "AB", 1200, false, false},
      {"1200 without terminator", "41 00 42 00", 1200, "AB", 1200, false, false},
      {"21010", "41 00 42 00 00 00", 21010, "AB", 21010, false, false},
      {"1201", "00 41 00 42 00 00", 1201, "AB", 1201, false, false},
      {"1201 without terminator", "00 41 00 42", 1201, "AB", 1201, false, false},
      {"1200 zero unit inside stays", "41 00 00 00 42 00 00 00", 1200, utf8({'A', 0, 'B'}), 1200, false, false},
      {"1200 one-byte terminator", "41 00 42 00 00", 1200, "AB", 1200, false, false},
      {"1200 truncated last unit", "41 00 42", 1200, utf8({'A', 0xFFFD}), 1200, false, true},
      {"1200 only zeros", "00 00 00 00", 1200, "", 1200, false, false},
      {"UTF-16LE mark with terminator", "FF FE 41 00 42 00 00 00", std::nullopt, "AB", 1252, false, false},
      {"UTF-16LE mark, 65001", "FF FE 41 00", 65001, "A", 65001, false, false},
      {"UTF-16BE mark", "FE FF 00 41 00 42 00 00", 1252, "AB", 1252, false, false},
      {"UTF-16 mark, unknown code page", "FF FE E9 00", 99999, utf8({0xE9}), 1252, true, false},
      {"UTF-16LE mark, pair", "FF FE 3D D8 00 DE", std::nullopt, utf8({0x1F600}), 1252, false, false},
      {"UTF-8 mark over 1200", "EF BB BF 41 00", 1200, "A", 1200, false, false},
      {"UTF-8 mark over replacement", "EF BB BF 41", 50225, "A", 50225, false, false},
      {"UTF-8 mark, unknown code page", "EF BB BF C3 A9", 99999, utf8({0xE9}), 1252, true, false},
      {"a mark is sought only at the start", "41 FF FE", 1252, utf8({'A', 0xFF, 0xFE}), 1252, false, false},
      {"one byte is no mark", "FF", std::nullopt, utf8({0xFF}), 1252, false, false},

      // A few code pages through their encodings.
      {"932 Shift_JIS", "82 A0 88 9F", 932, utf8({0x3042, 0x4E9C}), 932, false, false},
      {"936 GBK", "C4 E3 BA C3", 936, utf8({0x4F60, 0x597D}), 936, false, false},
      {"949 EUC-KR", "B0 A1 C7 D1", 949, utf8({0xAC00, 0xD55C}), 949, false, false},
      {"950 Big5", "A4 A4 A4 40", 950, utf8({0x4E2D, 0x4E00}), 950, false, false},
      {"20932 EUC-JP", "A4 A2", 20932, utf8({0x3042}), 20932, false, false},
      {"50220 ISO-2022-JP", "1B 24 42 24 22 1B 28 42", 50220, utf8({0x3042}), 50220, false, false},
      {"54936 gb18030", "81 30 81 30", 54936, utf8({0x0080}), 54936, false, false},
      {"866", "80", 866, utf8({0x0410}), 866, false, false},
      {"874", "A1", 874, utf8({0x0E01}), 874, false, false},
      {"10000", "80", 10000, utf8({0x00C4}), 10000, false, false},
      {"20866", "C1", 20866, utf8({0x0430}), 20866, false, false},
      {"21866", "A4", 21866, utf8({0x0454}), 21866, false, false},
      {"28592", "A1", 28592, utf8({0x0104}), 28592, false, false},
      {"28605", "A4", 28605, utf8({0x20AC}), 28605, false, false},
      {"38598", "E0", 38598, utf8({0x05D0}), 38598, false, false},
      {"1252 euro", "80", 1252, utf8({0x20AC}), 1252, false, false},
      {"1253 unmapped AA", "AA", 1253, utf8({0xFFFD}), 1253, false, true},
  };
  return cases;
}

TEST(Decode8BitString, Cases) {
  for (const auto& c : eight_bit_cases()) {
    // Adds the row's note to each failure in this pass; without it a failed check would not say
    // which row it came from.
    SCOPED_TRACE(c.note);
    const auto bytes = hex(c.input);
    const DecodedText got = text::decode_8bit_string(bytes, c.code_page);
    EXPECT_EQ(got.text, c.text) << show(got.text) << " expected " << show(c.text);
    EXPECT_EQ(got.code_page, c.reported);
    EXPECT_EQ(got.fell_back, c.fell_back);
    EXPECT_EQ(got.lossy, c.lossy);
  }
}

TEST(Decode8BitString, AbsentCodePageIsNotAFallBack) {
  const auto got = text::decode_8bit_string(hex("41"), std::nullopt);
  // Compares the whole result in one step. The 1252 here is the default for a missing code page,
  // and fell_back stays false, unlike the 99999 rows above, which report 1252 too.
  EXPECT_EQ(got, (DecodedText{"A", 1252, false, false}));
}

// Trimming has to follow the encoding the decoder will use, mark included. Cutting zero bytes from
// UTF-16LE 41 00 42 00 would leave 41 00 42, and the B would turn into U+FFFD.
TEST(Trim8BitString, DropsWhatTheDecoderDrops) {
  struct Case {
    const char* note;
    const char* input;  // hex
    std::optional<std::uint32_t> code_page;
    const char* kept;  // hex
  };
  // The mark outranks the code page here as well. FF FE 41 00 00 00 under 1252 is trimmed by units
  // and keeps the 00 that belongs to 0041, while EF BB BF 61 00 00 under 1200 is trimmed by bytes.
  // The mark itself stays in the kept bytes, since the decoder still needs it to choose the
  // encoding.
  const Case cases[] = {
      {"zero bytes of an 8-bit string", "61626300 00", 1252, "616263"},
      {"no code page", "6100", std::nullopt, "61"},
      {"UTF-16LE keeps the zero of its last unit", "41004200", 1200, "41004200"},
      {"UTF-16LE drops zero units", "41004200 00000000", 1200, "41004200"},
      {"a lone zero after the last unit", "4100 00", 1200, "4100"},
      {"21010 is UTF-16LE", "41004200 0000", 21010, "41004200"},
      {"UTF-16BE", "00410042 0000", 1201, "00410042"},
      {"a UTF-16 mark in a 1252 string keeps it", "FFFE4100 0000", 1252, "FFFE4100"},
      {"a UTF-8 mark", "EFBBBF61 0000", 1200, "EFBBBF61"},
      {"zeros only", "0000", 1200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const auto bytes = hex(c.input);
    const auto kept = text::trim_8bit_string(bytes, c.code_page);
    EXPECT_EQ(std::vector<std::uint8_t>(kept.begin(), kept.end()), hex(c.kept));
    // The decoder sees the same bytes either way.
    EXPECT_EQ(text::decode_8bit_string(kept, c.code_page), text::decode_8bit_string(bytes, c.code_page));
  }
}

// ---------------------------------------------------------------------------------------------
// decode_utf16le: a table of cases.

struct Utf16Case {
  const char* note;
  const char* input;
  std::string text;
  // Needed beside the text, because a dropped odd byte leaves no U+FFFD: "41" and "00 00 00 00"
  // both give an empty string, and only the first is lossy.
  bool lossy;
};

TEST(DecodeUtf16le, Cases) {
  // Unlike decode_8bit_string with 1200, this function keeps FF FE as the character U+FEFF, and an
  // odd last byte is dropped and makes the result lossy even when it is zero. The pair D83D DE00
  // gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In "two highs then a low" the first high
  // surrogate becomes U+FFFD, but the second must not be consumed with it, since it still pairs
  // with the low one.
  const std::vector<Utf16Case> cases = {
      // Edge cases of code-page decoding.
      {"terminated", "41 00 42 00 00 00 00 00", "AB", false},
      {"odd byte count", "41 00 42 00 43", "AB", true},
      {"high surrogate then A", "3D D8 41 00", utf8({0xFFFD, 'A'}), true},
      {"all zero", "00 00 00 00", "", false},
      {"empty", "", "", false},
      {"one byte", "41", "", true},
      // More.
      {"odd all zero", "00 00 00 00 00", "", true},
      {"zero units inside stay", "41 00 00 00 42 00", utf8({'A', 0, 'B'}), false},
      {"pair", "3D D8 00 DE", utf8({0x1F600}), false},
      {"lone low surrogate", "00 DC 41 00", utf8({0xFFFD, 'A'}), true},
      {"high surrogate at the end", "41 00 3D D8", utf8({'A', 0xFFFD}), true},
      {"high surrogate before the terminator", "3D D8 00 00", utf8({0xFFFD}), true},
      {"two highs then a low", "3D D8 3D D8 00 DE", utf8({0xFFFD, 0x1F600}), true},
      {"a byte-order mark is text", "FF FE 41 00", utf8({0xFEFF, 'A'}), false},
      {"BMP", "E9 00 AC 20 2D 4E", utf8({0xE9, 0x20AC, 0x4E2D}), false},
      {"long ASCII", "48 00 65 00 6C 00 6C 00 6F 00 2C 00 20 00 77 00 6F 00 72 00 6C 00 64 00", "Hello, world", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const auto got = text::decode_utf16le(hex(c.input));
    // Both strings are printed through show on failure, since the expected texts include zero
    // characters and U+FEFF, which are hard to see in raw output.
    EXPECT_EQ(got.text, c.text) << show(got.text) << " expected " << show(c.text);
    EXPECT_EQ(got.lossy, c.lossy);
  }
}

}  // namespace
