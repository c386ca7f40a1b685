// The UTF-8 and UTF-16BE/LE decoders: tables of cases, with malformed input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/encoding.hpp"
#include "text_test_support.hpp"

namespace {

using text::Encoding;
using namespace text_test;

// Checks the UTF-8 and UTF-16 decoders with tables of hex input and with random valid text. The
// tables go through the shared `run_cases`, which compares both the decoded text and the lossy
// flag, and they cover malformed input and how many U+FFFD it yields. The random tests build text
// from code points, decode its encoded form and expect the same UTF-8 back with no loss. The
// UTF-16 one does so for both byte orders from a single text.
TEST(Utf8Decoder, Cases) {
  // The number of U+FFFD depends on how far a sequence was valid. E2 82 41 gives one and then "A",
  // because E2 82 is a proper beginning. E0 80 80 gives three, because E0 needs a second byte from
  // A0 to BF: E0 fails alone, and each 80 is then a stray continuation. Decoding resumes at the
  // byte that broke the sequence, so that byte is not swallowed.
  run_cases(Encoding::Utf8,
            {
                {"empty", "", "", false},
                {"ASCII", "41 42 43", "ABC", false},
                {"NUL stays", "41 00 42", utf8({'A', 0, 'B'}), false},
                {"two bytes", "C3 A9", utf8({0xE9}), false},
                {"three bytes", "E2 82 AC", utf8({0x20AC}), false},
                {"four bytes", "F0 9F 98 80", utf8({0x1F600}), false},
                {"smallest of each length", "C2 80 E0 A0 80 F0 90 80 80", utf8({0x80, 0x800, 0x10000}), false},
                {"largest of each length", "DF BF EF BF BF F4 8F BF BF", utf8({0x7FF, 0xFFFF, 0x10FFFF}), false},
                {"around the surrogates", "ED 9F BF EE 80 80", utf8({0xD7FF, 0xE000}), false},
                {"a byte-order mark is text", "EF BB BF 41", utf8({0xFEFF, 'A'}), false},
                {"the replacement character itself", "EF BF BD", utf8({R}), false},
                // Bytes that never start a sequence.
                {"lone continuation", "80", utf8({R}), true},
                {"lone BF", "41 BF 42", utf8({'A', R, 'B'}), true},
                {"overlong lead C0", "C0 80", utf8({R, R}), true},
                {"overlong lead C1", "C1 BF", utf8({R, R}), true},
                {"F5 and above", "F5 80 80 80", utf8({R, R, R, R}), true},
                {"FE FF", "FE FF", utf8({R, R}), true},
                // Sequences cut short: one U+FFFD per maximal subpart, the next byte read again.
                {"two-byte cut by ASCII", "C3 41", utf8({R, 'A'}), true},
                {"three-byte cut after two", "E2 82 41", utf8({R, 'A'}), true},
                {"four-byte cut after three", "F0 9F 98 41", utf8({R, 'A'}), true},
                {"cut by a new lead", "E2 82 C3 A9", utf8({R, 0xE9}), true},
                {"end of input after a lead", "41 C3", utf8({'A', R}), true},
                {"end of input after two of three", "E2 82", utf8({R}), true},
                {"end of input after three of four", "F0 9F 98", utf8({R}), true},
                // Second-byte limits.
                {"E0 overlong", "E0 80 80", utf8({R, R, R}), true},
                {"E0 9F", "E0 9F BF", utf8({R, R, R}), true},
                {"ED surrogate", "ED A0 80", utf8({R, R, R}), true},
                {"ED BF", "ED BF BF", utf8({R, R, R}), true},
                {"F0 overlong", "F0 80 80 80", utf8({R, R, R, R}), true},
                {"F0 8F", "F0 8F BF BF", utf8({R, R, R, R}), true},
                {"F4 above U+10FFFF", "F4 90 80 80", utf8({R, R, R, R}), true},
                // The example of the Unicode Standard (U+FFFD substitution of maximal subparts).
                {"Unicode example", "61 F1 80 80 E1 80 C2 62 80 63 80 BF 64",
                 utf8({'a', R, R, R, 'b', R, 'c', R, R, 'd'}), true},
                // The fast path: ASCII blocks of 16 around other bytes.
                {"15 ASCII then two bytes", "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 C3 A9 41",
                 "012345678901234" + utf8({0xE9, 'A'}), false},
                {"16 ASCII then FF then 16 ASCII",
                 "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 FF "
                 "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35",
                 "0123456789012345" + utf8({R}) + "0123456789012345", true},
            });
}

TEST(Utf8Decoder, ValidTextComesBackUnchanged) {
  // A fixed seed, so that a failing round comes up again on the next run with the same standard
  // library.
  std::mt19937 random(20240917);
  std::uniform_int_distribution<std::uint32_t> any(0, 0x10FFFF);
  std::uniform_int_distribution<std::uint32_t> ascii(0, 0x7F);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // Counted in code points, from 0 in the first round, which tests empty text, to 199 * 7 = 1393
    // in the last.
    const int length = round * 7;
    for (int i = 0; i < length; ++i) {
      // About one code point in four is drawn from the whole range and the rest from ASCII, so
      // ASCII runs of varying length alternate with longer sequences.
      std::uint32_t cp = kind(random) == 0 ? any(random) : ascii(random);
      // Surrogates have no well-formed UTF-8 and would make the input invalid. U+FFFD can stand in
      // for them because, as a character of the input, it does not set the lossy flag.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
      text::utf8::append(text, static_cast<char32_t>(cp));
    }
    const auto got = text::decode(text, Encoding::Utf8);
    EXPECT_EQ(got.text, text);
    EXPECT_FALSE(got.lossy);
  }
}

TEST(Utf16LeDecoder, Cases) {
  // In the pair 3D D8 00 DE the units are D83D and DE00, giving 0x10000 + (0x3D << 10) + 0x200 =
  // U+1F600. A leading surrogate without its partner costs one U+FFFD, and the unit after it is
  // read afresh: in D800 D800 DC00 the second one still forms U+10000. A leading surrogate
  // followed by a single odd byte at the end counts as one error, not two.
  run_cases(Encoding::Utf16Le,
            {
                {"empty", "", "", false},
                {"ASCII", "41 00 42 00", "AB", false},
                {"NUL stays", "41 00 00 00 42 00", utf8({'A', 0, 'B'}), false},
                {"BMP", "E9 00 AC 20 2D 4E FF FF", utf8({0xE9, 0x20AC, 0x4E2D, 0xFFFF}), false},
                {"a byte-order mark is text", "FF FE 41 00", utf8({0xFEFF, 'A'}), false},
                {"pair", "3D D8 00 DE", utf8({0x1F600}), false},
                {"smallest and largest pair", "00 D8 00 DC FF DB FF DF", utf8({0x10000, 0x10FFFF}), false},
                {"lone trailing surrogate", "00 DC 41 00", utf8({R, 'A'}), true},
                {"leading surrogate then ASCII", "00 D8 41 00", utf8({R, 'A'}), true},
                {"two leading then trailing", "00 D8 00 D8 00 DC", utf8({R, 0x10000}), true},
                {"leading surrogate at the end", "41 00 00 D8", utf8({'A', R}), true},
                {"odd byte at the end", "41 00 42", utf8({'A', R}), true},
                {"one byte", "41", utf8({R}), true},
                {"leading surrogate and odd byte: one error", "00 D8 41", utf8({R}), true},
                {"eight ASCII units then more", "30 00 31 00 32 00 33 00 34 00 35 00 36 00 37 00 E9 00 38 00",
                 "01234567" + utf8({0xE9}) + "8", false},
                {"ASCII after a pair", "3D D8 00 DE 41 00 42 00 43 00 44 00 45 00", utf8({0x1F600}) + "ABCDE", false},
                {"sixteen units, the last with an ASCII low byte but a high byte set",
                 "61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 41 01 "
                 "62 00",
                 std::string(15, 'a') + utf8({0x141}) + "b", false},
            });
}

TEST(Utf16BeDecoder, Cases) {
  // The last case tells the byte orders apart: 41 00 is U+4100 here, while a decoder that took the
  // bytes in little-endian order would return "AAAA". An odd final byte is an error even when it
  // is 00.
  run_cases(Encoding::Utf16Be,
            {
                {"empty", "", "", false},
                {"ASCII", "00 41 00 42", "AB", false},
                {"BMP", "00 E9 20 AC 4E 2D", utf8({0xE9, 0x20AC, 0x4E2D}), false},
                {"a byte-order mark is text", "FE FF 00 41", utf8({0xFEFF, 'A'}), false},
                {"pair", "D8 3D DE 00", utf8({0x1F600}), false},
                {"lone trailing surrogate", "DC 00 00 41", utf8({R, 'A'}), true},
                {"leading surrogate then ASCII", "D8 00 00 41", utf8({R, 'A'}), true},
                {"leading surrogate at the end", "00 41 D8 00", utf8({'A', R}), true},
                {"odd byte at the end", "00 41 00", utf8({'A', R}), true},
                {"eight ASCII units then more", "00 30 00 31 00 32 00 33 00 34 00 35 00 36 00 37 00 E9 00 38",
                 "01234567" + utf8({0xE9}) + "8", false},
                {"ASCII in the low byte is not ASCII in big-endian", "41 00 41 00 41 00 41 00",
                 utf8({0x4100, 0x4100, 0x4100, 0x4100}), false},
            });
}

// Long ASCII runs go through the packed fast paths; the other code points, placed at every
// offset within them, must end each run exactly where it stops.
TEST(Utf16Decoder, ValidTextComesBackUnchangedInBothByteOrders) {
  std::mt19937 random(20261216);
  // Starts at 0x80, so that a draw from this range always interrupts an ASCII run.
  std::uniform_int_distribution<std::uint32_t> any(0x80, 0x10FFFF);
  std::uniform_int_distribution<std::uint32_t> ascii(0, 0x7F);
  // Only one draw in sixteen on average leaves ASCII, which makes the runs longer than in the
  // UTF-8 test.
  std::uniform_int_distribution<int> kind(0, 15);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    std::string little;
    std::string big;
    // Appends one 16-bit unit to both byte strings, low byte first in one and high byte first in
    // the other. The value must fit in 16 bits; larger code points are split into two units before
    // the call.
    const auto unit = [&](std::uint32_t value) {
      little += static_cast<char>(value & 0xFF);
      little += static_cast<char>(value >> 8);
      big += static_cast<char>(value >> 8);
      big += static_cast<char>(value & 0xFF);
    };
    for (int i = 0; i < round * 5; ++i) {
      std::uint32_t cp = kind(random) == 0 ? any(random) : ascii(random);
      // A surrogate drawn by chance would be a lone unit, hence an error in UTF-16, so it is
      // swapped for a valid character before any of the three strings is extended.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
      text::utf8::append(text, static_cast<char32_t>(cp));
      if (cp < 0x10000) {
        unit(cp);
      } else {
        // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give D83D, and its lower
        // ten, 0x200, give DE00. The leading unit has to be written first in both byte orders;
        // only the bytes inside a unit are swapped.
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
    }
    for (const auto& [encoding, bytes] : {std::pair{Encoding::Utf16Le, little}, std::pair{Encoding::Utf16Be, big}}) {
      const auto got = text::decode(bytes, encoding);
      // Both byte strings are held to the same UTF-8 text, so a mistake confined to one byte order
      // shows up as a failure in that pass alone.
      EXPECT_EQ(got.text, text) << "round " << round;
      EXPECT_FALSE(got.lossy);
    }
  }
}

}  // namespace
