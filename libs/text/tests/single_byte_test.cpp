// The single-byte decoder: every table against its WHATWG index, and a table of cases.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "text/ascii_case.hpp"
#include "text/encoding.hpp"
#include "text_test_support.hpp"

namespace {

using text::Encoding;
using namespace text_test;

// Checks the single-byte decoders in two ways: byte by byte against index data read from a file,
// and with fixed cases that need no file. The first way collects the encodings the library calls
// single-byte, fetches 128 code points for each, decodes all 256 bytes and maps every cleanly
// decoded character back to its byte. Pointer p in an index stands for byte 0x80 + p; bytes below
// 0x80 are ASCII and have no entry.
std::string lower(std::string_view text) { return text::to_lower_ascii(text); }

/// The index a single-byte encoding uses, as code points by pointer (-1 for none).
std::vector<long> index_of(Encoding encoding) {
  // This encoding is defined by a formula instead of an index: byte 0x80 gives U+F780 and byte
  // 0xFF gives U+F7FF.
  if (encoding == Encoding::XUserDefined) {
    std::vector<long> computed;
    for (long pointer = 0; pointer < 128; ++pointer) computed.push_back(0xF780 + pointer);
    return computed;
  }
  // ISO-8859-8-I has the same byte mapping as ISO-8859-8 and borrows its index. The other names
  // are lowered to match the keys of the data, as "KOI8-R" to "koi8-r". An unknown key gives an
  // empty vector, which the caller's size check catches.
  const std::string name = encoding == Encoding::Iso8859_8I ? "iso-8859-8" : lower(text::encoding_name(encoding));
  return IndexData::instance().index(name);
}

std::vector<Encoding> single_byte_encodings() {
  std::vector<Encoding> out;
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    if (text::is_single_byte(encoding)) out.push_back(encoding);
  }
  return out;
}

// Also keeps the round-trip test from passing on an empty or shortened list.
TEST(SingleByte, TwentyNineEncodings) { EXPECT_EQ(single_byte_encodings().size(), 29u); }

// Each byte decodes to its index code point (ASCII to itself, unmapped bytes to U+FFFD with the
// lossy flag); and encoding every decoded code point back through the index (its first pointer)
// gives the byte again.
TEST(SingleByte, EveryTableRoundTripsAgainstItsIndex) {
  // Stops at once when the data file could not be read, instead of failing again for each
  // encoding.
  ASSERT_TRUE(IndexData::instance().loaded()) << "cannot read " << IndexData::instance().path();
  for (const Encoding encoding : single_byte_encodings()) {
    SCOPED_TRACE(std::string(text::encoding_name(encoding)));
    const std::vector<long> index = index_of(encoding);
    // Fatal because the loops below index all 128 pointers unchecked.
    ASSERT_EQ(index.size(), 128u);
    std::map<long, long> first_pointer;
    // Counting down lets the lowest pointer be written last and win. A code point found at
    // pointers 90 and 5 would keep 5, and byte 0x80 + 90 would then fail the way back.
    for (long pointer = 127; pointer >= 0; --pointer) {
      if (index[static_cast<std::size_t>(pointer)] >= 0) {
        first_pointer[index[static_cast<std::size_t>(pointer)]] = pointer;
      }
    }
    std::string expected_all;
    bool any_unmapped = false;
    // An `int` counter, since an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
      const std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(byte)};
      const auto got = text::decode(input, encoding);
      std::string expected;
      bool lossy = false;
      if (byte < 0x80) {
        expected = std::string(1, static_cast<char>(byte));
      } else if (const long cp = index[static_cast<std::size_t>(byte - 0x80)]; cp < 0) {
        expected = utf8({0xFFFD});
        lossy = true;
        any_unmapped = true;
      } else {
        expected = utf8({static_cast<char32_t>(cp)});
      }
      EXPECT_EQ(got.text, expected) << "byte " << byte << ": " << show(got.text);
      EXPECT_EQ(got.lossy, lossy) << "byte " << byte;
      expected_all += expected;

      // Back to the byte.
      if (!lossy) {
        const auto cps = text_test::code_points(got.text);
        ASSERT_TRUE(cps.has_value());
        ASSERT_EQ(cps->size(), 1u);
        const long cp = static_cast<long>((*cps)[0]);
        // In windows-1252, U+20AC has pointer 0, so it returns to byte 0x80. A code point outside
        // the index makes `at` throw, which also fails the test.
        const long back = cp < 0x80 ? cp : first_pointer.at(cp) + 0x80;
        EXPECT_EQ(back, byte) << "code point " << cp;
      }
    }
    // All 256 bytes at once, through the ASCII fast path and the table together.
    std::vector<std::uint8_t> all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<std::uint8_t>(byte));
    const auto got = text::decode(all, encoding);
    EXPECT_EQ(got.text, expected_all);
    // One unmapped byte is enough to mark the whole result lossy.
    EXPECT_EQ(got.lossy, any_unmapped);
  }
}

// `input` is hex text, while `text` is a `std::string` so that an expected NUL does not cut it
// short.
struct Case {
  Encoding encoding;
  const char* input;
  std::string text;
  bool lossy;
};

TEST(SingleByte, Cases) {
  // The last three rows put the first special byte at offset 15, the end of a block, at offset 16,
  // the start of the next, and after two full blocks, where a NUL must pass as ordinary ASCII.
  const std::vector<Case> cases = {
      {Encoding::Windows1252, "", "", false},
      {Encoding::Windows1252, "80", utf8({0x20AC}), false},
      {Encoding::Windows1252, "81 8D 8F 90 9D", utf8({0x81, 0x8D, 0x8F, 0x90, 0x9D}), false},
      {Encoding::Windows1252, "9F FF", utf8({0x0178, 0xFF}), false},
      {Encoding::Windows1252, "41 80 42", utf8({'A', 0x20AC, 'B'}), false},
      {Encoding::Windows1253, "E1 E2 E3", utf8({0x03B1, 0x03B2, 0x03B3}), false},
      {Encoding::Windows1253, "41 AA 42", utf8({'A', 0xFFFD, 'B'}), true},
      {Encoding::Iso8859_3, "A5", utf8({0xFFFD}), true},
      {Encoding::Iso8859_6, "A1 C7", utf8({0xFFFD, 0x0627}), true},
      {Encoding::Iso8859_8, "E0", utf8({0x05D0}), false},
      {Encoding::Iso8859_8I, "E0", utf8({0x05D0}), false},
      {Encoding::Iso8859_15, "A4", utf8({0x20AC}), false},
      {Encoding::Koi8R, "C1", utf8({0x0430}), false},
      {Encoding::Ibm866, "80 FF", utf8({0x0410, 0x00A0}), false},
      {Encoding::Macintosh, "80", utf8({0x00C4}), false},
      {Encoding::XUserDefined, "41 80 FF", utf8({'A', 0xF780, 0xF7FF}), false},
      // No byte-order-mark handling: EF BB BF are three windows-1252 characters.
      {Encoding::Windows1252, "EF BB BF", utf8({0xEF, 0xBB, 0xBF}), false},
      // The ASCII fast path around its 16-byte blocks.
      {Encoding::Windows1252, "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 E9 41",
       std::string(15, 'A') + utf8({0xE9, 'A'}), false},
      {Encoding::Windows1252, "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 E9", std::string(16, 'A') + utf8({0xE9}),
       false},
      {Encoding::Windows1252,
       "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
       "41 41 00 42",
       std::string(32, 'A') + utf8({0, 'B'}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(text::encoding_name(c.encoding)) + " " + c.input);
    expect_decoded(c.encoding, c.input, c.text, c.lossy);
  }
}

}  // namespace
