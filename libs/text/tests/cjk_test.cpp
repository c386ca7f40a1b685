// The multi-byte decoders (gb18030 and GBK, Big5, EUC-JP, ISO-2022-JP, Shift_JIS, EUC-KR): tables
// of cases with their error recovery, and every index entry against the WHATWG index data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/encoding.hpp"
#include "text_test_support.hpp"

namespace {

using text::Encoding;
using namespace text_test;

// ---------------------------------------------------------------------------------------------
// gb18030 and GBK (one decoder).

const std::vector<DecodeCase>& gb18030_cases() {
  // Each row gives a name, the input bytes in hex, the expected text and whether the decoder must
  // report a loss. The flag matters because an encoded U+FFFD yields the same text as an error. A
  // four-byte form stands for a pointer with place values 12600, 1260, 10 and 1: 84 31 A4 37 is 3
  // * 12600 + 1 * 1260 + 35 * 10 + 7 = 39417. In the recovery rows, a failed four-byte form costs
  // one U+FFFD for its lead, and the bytes after it are decoded afresh.
  static const std::vector<DecodeCase> cases = {
      {"ASCII", "41 42", "AB", false},
      {"euro sign", "80", utf8({0x20AC}), false},
      {"FF", "FF", utf8({R}), true},
      {"two bytes", "C4 E3 BA C3", utf8({0x4F60, 0x597D}), false},
      {"first pointer", "81 40", utf8({0x4E02}), false},
      {"A3 A0 is U+3000", "A3 A0", utf8({0x3000}), false},
      {"A8 BC (GB18030-2005)", "A8 BC", utf8({0x1E3F}), false},
      {"four bytes, first pointer", "81 30 81 30", utf8({0x0080}), false},
      {"pointer 7457 is U+E7C7", "81 35 F4 37", utf8({0xE7C7}), false},
      {"last BMP pointer", "84 31 A4 39", utf8({0xFFFF}), false},
      {"pointer 39417 is a real U+FFFD", "84 31 A4 37", utf8({0xFFFD}), false},
      {"first pointer past the BMP ranges", "84 31 A5 30", utf8({R}), true},
      {"first supplementary", "90 30 81 30", utf8({0x10000}), false},
      {"last supplementary", "E3 32 9A 35", utf8({0x10FFFF}), false},
      {"past U+10FFFF", "E3 32 9A 36", utf8({R}), true},
      {"four bytes with the largest lead", "FE 39 FE 39", utf8({R}), true},
      // GB18030-2022: these now decode to the standard code points, not to Private Use.
      {"A6 D9", "A6 D9", utf8({0xFE10}), false},
      {"A6 DA", "A6 DA", utf8({0xFE12}), false},
      {"A6 DB", "A6 DB", utf8({0xFE11}), false},
      {"A6 DC", "A6 DC", utf8({0xFE13}), false},
      {"A6 DD", "A6 DD", utf8({0xFE14}), false},
      {"A6 DE", "A6 DE", utf8({0xFE15}), false},
      {"A6 DF", "A6 DF", utf8({0xFE16}), false},
      {"A6 EC", "A6 EC", utf8({0xFE17}), false},
      {"A6 ED", "A6 ED", utf8({0xFE18}), false},
      {"A6 F3", "A6 F3", utf8({0xFE19}), false},
      {"FE 59", "FE 59", utf8({0x9FB4}), false},
      {"FE 61", "FE 61", utf8({0x9FB5}), false},
      {"FE 66", "FE 66", utf8({0x9FB6}), false},
      {"FE 67", "FE 67", utf8({0x9FB7}), false},
      {"FE 6D", "FE 6D", utf8({0x9FB8}), false},
      {"FE 7E", "FE 7E", utf8({0x9FB9}), false},
      {"FE 90", "FE 90", utf8({0x9FBA}), false},
      {"FE A0", "FE A0", utf8({0x9FBB}), false},
      // ... and their four-byte forms still decode to the same code points (index ranges).
      {"84 31 82 36", "84 31 82 36", utf8({0xFE10}), false},
      {"84 31 83 35", "84 31 83 35", utf8({0xFE19}), false},
      {"82 35 90 37", "82 35 90 37", utf8({0x9FB4}), false},
      {"82 35 91 34", "82 35 91 34", utf8({0x9FBB}), false},
      // Neighbours of the changed entries are unchanged.
      {"A6 D8 and A6 E0", "A6 D8 A6 E0", utf8({0x03C9, 0xFE35}), false},
      {"FE 58 and FE 5A", "FE 58 FE 5A", utf8({0x2E8B, 0x359E}), false},
      // Error recovery.
      {"end after a leading byte", "41 81", utf8({'A', R}), true},
      {"end after two of four", "81 30", utf8({R}), true},
      {"end after three of four", "81 30 81", utf8({R}), true},
      {"ASCII trailing byte is read again", "81 7F 41", utf8({R, 0x7F, 'A'}), true},
      {"other bad trailing byte is consumed", "81 FF 41", utf8({R, 'A'}), true},
      {"bad third byte: second is read again", "81 30 41", utf8({R, '0', 'A'}), true},
      {"bad fourth byte: second, third, fourth read again", "81 30 81 41", utf8({R, '0', 0x4E04}), true},
      {"bad third byte FF", "81 30 FF 30", utf8({R, '0', R, '0'}), true},
      {"lead lead", "81 81 41", utf8({0x4E96, 'A'}), false},
      {"fast path boundary", "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 C4 E3 41",
       "0123456789012345" + utf8({0x4F60, 'A'}), false},
  };
  // The table is built on the first call and shared by the two tests below.
  return cases;
}

TEST(Gb18030Decoder, Cases) { run_cases(Encoding::Gb18030, gb18030_cases()); }
// Running the same rows under the other label means that a change meant for only one of the two
// encodings shows up here.
TEST(GbkDecoder, IsTheGb18030Decoder) { run_cases(Encoding::Gbk, gb18030_cases()); }

// Tries the 126 * 190 = 23940 two-byte forms. Only the absence of the old code points is checked,
// so a pair that decodes to an error passes too; the values themselves are compared in the index
// test further down.
TEST(Gb18030Decoder, NoByteSequenceGivesTheFormerPrivateUseCodePoints) {
  // U+E78D..U+E796 and the eight U+E8xx code points that GB18030-2022 moved out.
  const std::vector<char32_t> moved = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794, 0xE795,
                                       0xE796, 0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};
  // The decoder's output is UTF-8, so the code points are converted once, before the loops: U+E78D
  // is searched for as EE 9E 8D.
  std::vector<std::string> forms;
  for (const char32_t cp : moved) forms.push_back(utf8({cp}));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      // 7F is not a trailing byte in this encoding; the case table shows it ending the pair and
      // being read again.
      if (trail == 0x7F) continue;
      const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
      const auto got = text::decode(bytes, Encoding::Gb18030);
      for (const auto& form : forms) {
        // The lead and trail are ints, so a failure prints them in decimal: A6 D9 appears as 166
        // 217.
        EXPECT_EQ(got.text.find(form), std::string::npos) << lead << " " << trail;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Big5.

TEST(Big5Decoder, Cases) {
  // A pointer is (lead - 0x81) * 157 plus the trail's position, so 88 62 is 7 * 157 + 34 = 1133.
  // That pointer and three others yield a letter followed by a combining mark, which one index
  // entry cannot hold, so they are spelled out here. In the recovery rows a failing trail below
  // 0x80 is kept as text, while a higher one disappears into the U+FFFD.
  run_cases(Encoding::Big5, {
                                {"ASCII", "41", "A", false},
                                {"two characters", "A4 A4 A4 40", utf8({0x4E2D, 0x4E00}), false},
                                {"ideographic space", "A1 40", utf8({0x3000}), false},
                                {"A4 41", "A4 41", utf8({0x4E59}), false},
                                {"HKSCS supplementary", "87 45", utf8({0x27267}), false},
                                {"pointer 1133: two code points", "88 62", utf8({0x00CA, 0x0304}), false},
                                {"pointer 1135: two code points", "88 64", utf8({0x00CA, 0x030C}), false},
                                {"pointer 1164: two code points", "88 A3", utf8({0x00EA, 0x0304}), false},
                                {"pointer 1166: two code points", "88 A5", utf8({0x00EA, 0x030C}), false},
                                {"80 is no leading byte", "80 41", utf8({R, 'A'}), true},
                                {"FF is no leading byte", "FF", utf8({R}), true},
                                {"end after a leading byte", "A4", utf8({R}), true},
                                {"unmapped with ASCII trail: read again", "81 40", utf8({R, '@'}), true},
                                {"unmapped with other trail: consumed", "81 A1 41", utf8({R, 'A'}), true},
                                {"trail 7F is out of range and ASCII", "A4 7F", utf8({R, 0x7F}), true},
                                {"trail 80 is out of range", "A4 80 41", utf8({R, 'A'}), true},
                                {"trail A0 is out of range", "A4 A0", utf8({R}), true},
                            });
}

// ---------------------------------------------------------------------------------------------
// EUC-JP.

TEST(EucJpDecoder, Cases) {
  // 8E introduces one halfwidth katakana byte, offset from A1: B1 is U+FF61 + 0x10 = U+FF71. 8F
  // introduces a two-byte jis0212 character. When ASCII interrupts a sequence, the bytes before it
  // give a single U+FFFD, even the two bytes of 8F A1, and the ASCII byte survives.
  run_cases(Encoding::EucJp, {
                                 {"ASCII, backslash and tilde as themselves", "41 5C 7E", "A\\~", false},
                                 {"jis0208", "A4 A2 B0 A1", utf8({0x3042, 0x4E9C}), false},
                                 {"ideographic space", "A1 A1", utf8({0x3000}), false},
                                 {"halfwidth katakana", "8E A1 8E B1 8E DF", utf8({0xFF61, 0xFF71, 0xFF9F}), false},
                                 {"jis0212", "8F B0 A1", utf8({0x4E02}), false},
                                 {"80 is an error", "80", utf8({R}), true},
                                 {"A0 is an error", "A0 41", utf8({R, 'A'}), true},
                                 {"FF is an error", "FF", utf8({R}), true},
                                 {"end after a leading byte", "A4", utf8({R}), true},
                                 {"end after 8F and one byte", "8F A1", utf8({R}), true},
                                 {"8E with ASCII: read again", "8E 41", utf8({R, 'A'}), true},
                                 {"8E with E0: consumed", "8E E0 41", utf8({R, 'A'}), true},
                                 {"8F with ASCII: read again", "8F 41", utf8({R, 'A'}), true},
                                 {"8F A1 with ASCII: read again", "8F A1 41", utf8({R, 'A'}), true},
                                 {"jis0208 lead with ASCII: read again", "A4 41", utf8({R, 'A'}), true},
                                 {"jis0208 lead with 80: consumed", "A4 80 41", utf8({R, 'A'}), true},
                                 {"unmapped jis0208", "A9 A1", utf8({R}), true},
                                 {"unmapped jis0212", "8F A1 A1", utf8({R}), true},
                             });
}

// ---------------------------------------------------------------------------------------------
// Shift_JIS.

TEST(ShiftJisDecoder, Cases) {
  // Shift_JIS reaches the jis0208 index by another split: 82 A0 is 1 * 188 + 95 = 283, the same
  // pointer as A4 A2 in EUC-JP, 3 * 94 + 1. The EUDC rows mark both ends of a block that is
  // computed, not looked up: F0 40 is pointer 8836 and gives U+E000, F9 FC is pointer 10715 and
  // gives U+E757.
  run_cases(Encoding::ShiftJis, {
                                    {"ASCII, backslash and tilde as themselves", "41 5C 7E", "A\\~", false},
                                    {"80 is U+0080", "80", utf8({0x80}), false},
                                    {"two bytes", "82 A0 88 9F", utf8({0x3042, 0x4E9C}), false},
                                    {"ideographic space", "81 40", utf8({0x3000}), false},
                                    {"halfwidth katakana", "A1 B1 DF", utf8({0xFF61, 0xFF71, 0xFF9F}), false},
                                    {"EUDC first", "F0 40", utf8({0xE000}), false},
                                    {"EUDC last", "F9 FC", utf8({0xE757}), false},
                                    {"IBM extension", "FA 40", utf8({0x2170}), false},
                                    {"A0 is an error", "A0", utf8({R}), true},
                                    {"FD FE FF are errors", "FD FE FF", utf8({R, R, R}), true},
                                    {"end after a leading byte", "82", utf8({R}), true},
                                    {"unmapped with ASCII trail: read again", "82 41", utf8({R, 'A'}), true},
                                    {"trail 7F: read again", "82 7F", utf8({R, 0x7F}), true},
                                    {"trail FD: consumed", "81 FD 41", utf8({R, 'A'}), true},
                                    {"trail 3F: read again", "81 3F", utf8({R, '?'}), true},
                                });
}

// ---------------------------------------------------------------------------------------------
// ISO-2022-JP, the stateful decoder.

TEST(Iso2022JpDecoder, Cases) {
  // Escapes switch the character set for the bytes that follow, so the same byte means different
  // things: 5C is a backslash in ASCII and a yen sign in Roman. An escape directly after another
  // escape, with no character between them, costs a U+FFFD but still takes effect. After a failed
  // escape its remaining bytes are decoded in the current set, which is why 1B 24 42 1B 28 gives
  // two errors: one for the ESC, one for 28 as a leading byte without a trail.
  run_cases(Encoding::Iso2022Jp,
            {
                {"ASCII", "41 42 0A", "AB\n", false},
                {"jis0208 and back", "1B 24 42 24 22 1B 28 42 41", utf8({0x3042, 'A'}), false},
                {"ESC $ @ is jis0208 too", "1B 24 40 24 22", utf8({0x3042}), false},
                {"ideographic space", "1B 24 42 21 21", utf8({0x3000}), false},
                {"Roman", "1B 28 4A 5C 7E 41", utf8({0x00A5, 0x203E, 'A'}), false},
                {"back to ASCII from Roman", "1B 28 4A 5C 1B 28 42 5C", utf8({0x00A5, '\\'}), false},
                {"katakana", "1B 28 49 21 31 5F", utf8({0xFF61, 0xFF71, 0xFF9F}), false},
                {"katakana out of range", "1B 28 49 60", utf8({R}), true},
                {"SO, SI and high bytes are errors", "0E 0F 80 41", utf8({R, R, R, 'A'}), true},
                {"an escape that changes nothing visible", "1B 28 42", "", false},
                {"two escapes in a row", "1B 28 42 1B 28 42 41", utf8({R, 'A'}), true},
                {"two escapes in a row, different", "1B 28 4A 1B 24 42 24 22", utf8({R, 0x3042}), true},
                {"escapes with text between", "1B 24 42 24 22 1B 28 42 41 1B 24 42 24 22", utf8({0x3042, 'A', 0x3042}),
                 false},
                {"back-to-back escapes after text", "1B 24 42 24 22 1B 28 42 1B 24 42 24 22", utf8({0x3042, R, 0x3042}),
                 true},
                {"ESC at the end", "41 1B", utf8({'A', R}), true},
                {"ESC then ASCII: read again", "1B 41", utf8({R, 'A'}), true},
                {"ESC $ at the end: $ read again", "1B 24", utf8({R, '$'}), true},
                {"ESC ( at the end in jis0208: ( becomes a leading byte", "1B 24 42 1B 28", utf8({R, R}), true},
                {"unknown escape: both read again", "1B 24 41", utf8({R, '$', 'A'}), true},
                {"unknown escape ESC ( C", "1B 28 43", utf8({R, '(', 'C'}), true},
                {"end after a leading byte", "1B 24 42 24", utf8({R}), true},
                {"ESC after a leading byte", "1B 24 42 24 1B 28 42 41", utf8({R, 'A'}), true},
                {"bad trailing byte is consumed", "1B 24 42 24 0A 41 42", utf8({R, 0x758E}), true},
                {"newline in jis0208 is an error", "1B 24 42 0A", utf8({R}), true},
                {"unmapped jis0208", "1B 24 42 7E 7E", utf8({R}), true},
                {"ESC at the end after a leading byte", "1B 24 42 24 1B", utf8({R, R}), true},
            });
}

// ---------------------------------------------------------------------------------------------
// EUC-KR.

TEST(EucKrDecoder, Cases) {
  // Trailing bytes start at 41, so 81 41 is pointer 0 and B0 40 falls just below the range. As in
  // the other tables, a failing ASCII trail is read again and a failing high one is consumed.
  run_cases(Encoding::EucKr, {
                                 {"ASCII", "41", "A", false},
                                 {"KS X 1001", "B0 A1 C7 D1 B1 DB", utf8({0xAC00, 0xD55C, 0xAE00}), false},
                                 {"ideographic space", "A1 A1", utf8({0x3000}), false},
                                 {"Unified Hangul Code", "81 41", utf8({0xAC02}), false},
                                 {"80 is an error", "80", utf8({R}), true},
                                 {"FF is an error", "FF 41", utf8({R, 'A'}), true},
                                 {"end after a leading byte", "B0", utf8({R}), true},
                                 {"trail 40 is out of range and ASCII", "B0 40", utf8({R, '@'}), true},
                                 {"unmapped with ASCII trail: read again", "C9 41", utf8({R, 'A'}), true},
                                 {"trail FF: consumed", "B0 FF 41", utf8({R, 'A'}), true},
                             });
}

// ---------------------------------------------------------------------------------------------
// Every entry of every multi-byte index, through the decoders that use it.

struct IndexCheck {
  Encoding encoding;
  // Needs at least two bytes, because the failure message in check_index_entry prints the first
  // two.
  std::vector<std::uint8_t> bytes;
  // Signed, so that an index entry can be passed on unchanged; the check treats a negative value
  // as unmapped.
  long expected;  // -1: an error
};

// Adds a mismatch to the caller's counter instead of raising a test failure for each entry, so the
// caller must test the counter at the end. A mapped entry has to give exactly its code point
// without loss. For an unmapped one only the loss is required; its text is not compared.
void check_index_entry(const IndexCheck& check, int& failures) {
  const auto got = text::decode(check.bytes, check.encoding);
  std::string expected;
  if (check.expected >= 0) {
    expected = utf8({static_cast<char32_t>(check.expected)});
    if (got.text != expected || got.lossy) ++failures;
  } else if (!got.lossy) {
    ++failures;
  }
  // The mismatch is tested again because failures may be above zero from an earlier entry. The
  // upper bound limits the messages to nine, so that one shifted table does not print thousands.
  if (failures > 0 && failures < 10 && (check.expected >= 0 ? got.text != expected : !got.lossy)) {
    // The casts to int make the stream print numbers; a std::uint8_t would come out as a
    // character.
    ADD_FAILURE() << text::encoding_name(check.encoding) << " bytes " << int{check.bytes[0]} << " "
                  << int{check.bytes[1]} << ": got " << show(got.text) << ", expected " << check.expected;
  }
}

// Works backwards from the decoders: each block turns a pointer into the bytes that encode it,
// decodes them and compares the result with the index entry. Where an index serves several
// encodings, the bytes are built for each of them.
TEST(MultiByteIndexes, EveryEntryDecodesToItsIndexCodePoint) {
  const auto& data = IndexData::instance();
  // A fatal check, since the blocks below would have no index to compare with.
  ASSERT_TRUE(data.loaded()) << "cannot read " << data.path();
  // Shared by the blocks below and tested once, at the end.
  int failures = 0;

  // index gb18030, with the 18 GB18030-2022 entries as the standard now has them.
  {
    // A copy, unlike the references in the other blocks, because entries are overwritten below and
    // the data belongs to a shared instance.
    auto index = data.index("gb18030");
    // Fatal, because the patching below indexes up to pointer 23845 without a bounds check.
    ASSERT_EQ(index.size(), 23940u);
    // These pointers match the two-byte rows of the case table: 7182 is 37 * 190 + 152, so the
    // lead is 0x81 + 37 = A6 and the second byte 152 + 0x41 = D9.
    const std::vector<std::pair<long, long>> changed = {
        {7182, 0xFE10},  {7183, 0xFE12},  {7184, 0xFE11},  {7185, 0xFE13},  {7186, 0xFE14},  {7187, 0xFE15},
        {7188, 0xFE16},  {7201, 0xFE17},  {7202, 0xFE18},  {7208, 0xFE19},  {23775, 0x9FB4}, {23783, 0x9FB5},
        {23788, 0x9FB6}, {23789, 0x9FB7}, {23795, 0x9FB8}, {23812, 0x9FB9}, {23829, 0x9FBA}, {23845, 0x9FBB}};
    for (const auto& [pointer, cp] : changed) index[static_cast<std::size_t>(pointer)] = cp;
    for (std::size_t pointer = 0; pointer < index.size(); ++pointer) {
      const auto lead = static_cast<std::uint8_t>(pointer / 190 + 0x81);
      const std::size_t trail = pointer % 190;
      // The offset changes at 0x3F to step over 7F: position 62 gives 7E and position 63 gives 80.
      const auto second = static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x41));
      for (const Encoding encoding : {Encoding::Gb18030, Encoding::Gbk}) {
        check_index_entry({encoding, {lead, second}, index[pointer]}, failures);
      }
    }
  }

  // index Big5 (the four pointers of two code points are checked above).
  {
    const auto& index = data.index("big5");
    ASSERT_EQ(index.size(), 19782u);
    for (std::size_t pointer = 0; pointer < index.size(); ++pointer) {
      // The index holds one code point for each pointer, so comparing these four with it would
      // fail although the decoder is right.
      if (pointer == 1133 || pointer == 1135 || pointer == 1164 || pointer == 1166) continue;
      const auto lead = static_cast<std::uint8_t>(pointer / 157 + 0x81);
      const std::size_t trail = pointer % 157;
      // Trailing bytes come in two separate blocks: positions 0 to 62 give 40 to 7E, positions 63
      // to 156 give A1 to FE.
      const auto second = static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x62));
      // Here the text is compared too: pointer 0 is 81 40, which must give U+FFFD followed by '@'.
      // The helper would only look at the loss.
      if (index[pointer] < 0 && second < 0x80) {
        // An ASCII trailing byte is read again after the error.
        const auto got = text::decode(std::vector<std::uint8_t>{lead, second}, Encoding::Big5);
        EXPECT_EQ(got.text, utf8({R, static_cast<char32_t>(second)}));
        continue;
      }
      check_index_entry({Encoding::Big5, {lead, second}, index[pointer]}, failures);
    }
  }

  // index jis0208 through EUC-JP, ISO-2022-JP and Shift_JIS.
  {
    const auto& index = data.index("jis0208");
    ASSERT_EQ(index.size(), 11280u);
    // Two bytes of 94 values each reach only the first 8836 pointers of this index; the remainder
    // is covered by the Shift_JIS loop below.
    for (std::size_t pointer = 0; pointer < 94 * 94; ++pointer) {
      const auto row = static_cast<std::uint8_t>(pointer / 94);
      const auto cell = static_cast<std::uint8_t>(pointer % 94);
      // EUC-JP and ISO-2022-JP share row and cell and differ in the offset: pointer 283 is row 3,
      // cell 1, so A4 A2 here and 24 22 below.
      check_index_entry({Encoding::EucJp,
                         {static_cast<std::uint8_t>(row + 0xA1), static_cast<std::uint8_t>(cell + 0xA1)},
                         index[pointer]},
                        failures);
      // The leading escape ESC $ B selects jis0208; without it the two bytes would be read as
      // ASCII.
      const std::vector<std::uint8_t> jis = {0x1B, 0x24, 0x42, static_cast<std::uint8_t>(row + 0x21),
                                             static_cast<std::uint8_t>(cell + 0x21)};
      const auto got = text::decode(jis, Encoding::Iso2022Jp);
      // These checks raise test failures directly and do not touch the failures counter.
      if (index[pointer] >= 0) {
        EXPECT_EQ(got.text, utf8({static_cast<char32_t>(index[pointer])})) << pointer;
      } else {
        EXPECT_TRUE(got.lossy) << pointer;
      }
    }
    // Covers the full index, 60 leads of 188 trails each.
    for (std::size_t pointer = 0; pointer < index.size(); ++pointer) {
      const std::size_t lead = pointer / 188;
      const std::size_t trail = pointer % 188;
      // Leads 0 to 30 give 81 to 9F and leads 31 to 59 give E0 to FC. The gap leaves out the bytes
      // A1 to DF, which are halfwidth katakana on their own.
      const auto first = static_cast<std::uint8_t>(lead + (lead < 0x1F ? 0x81 : 0xC1));
      const auto second = static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x41));
      long expected = index[pointer];
      // The decoder computes this block, so the index entry is replaced by the computed value.
      // This has to come before the skip below, or pairs of the block with an ASCII trailing byte
      // would be passed over when the index has no entry for them.
      if (pointer >= 8836 && pointer <= 10715) expected = static_cast<long>(0xE000 + pointer - 8836);
      if (expected < 0 && second < 0x80) continue;  // the ASCII trailing byte is read again
      check_index_entry({Encoding::ShiftJis, {first, second}, expected}, failures);
    }
  }

  // index jis0212 through EUC-JP.
  {
    // Compared here and not through check_index_entry, because the form has three bytes and an
    // unmapped entry can be held to an exact result: its second and third bytes are at least A1,
    // so nothing is read again and one U+FFFD is left.
    const auto& index = data.index("jis0212");
    ASSERT_EQ(index.size(), 8836u);
    for (std::size_t pointer = 0; pointer < index.size(); ++pointer) {
      // The reverse of the case table's 8F B0 A1: pointer 1410 is 15 * 94 + 0, giving B0 and A1
      // after the 8F.
      const std::vector<std::uint8_t> bytes = {0x8F, static_cast<std::uint8_t>(pointer / 94 + 0xA1),
                                               static_cast<std::uint8_t>(pointer % 94 + 0xA1)};
      const auto got = text::decode(bytes, Encoding::EucJp);
      if (index[pointer] >= 0) {
        if (got.text != utf8({static_cast<char32_t>(index[pointer])}) || got.lossy) ++failures;
      } else if (got.text != utf8({R}) || !got.lossy) {
        ++failures;
      }
    }
  }

  // index EUC-KR.
  {
    const auto& index = data.index("euc-kr");
    ASSERT_EQ(index.size(), 23940u);
    for (std::size_t pointer = 0; pointer < index.size(); ++pointer) {
      const auto lead = static_cast<std::uint8_t>(pointer / 190 + 0x81);
      // Trailing bytes run from 41 to FE without a gap, 7F included, so one offset is enough here,
      // unlike for gb18030.
      const auto second = static_cast<std::uint8_t>(pointer % 190 + 0x41);
      // An unmapped pair such as C9 41 leaves its second byte in the output; the EUC-KR case table
      // covers that recovery.
      if (index[pointer] < 0 && second < 0x80) continue;
      check_index_entry({Encoding::EucKr, {lead, second}, index[pointer]}, failures);
    }
  }

  // Turns the counted mismatches into a test failure, including those beyond the nine that are
  // printed.
  EXPECT_EQ(failures, 0);
}

// Checks the four-byte forms at the edges of each range, where a wrong range lookup would show:
// within a range the code point simply rises with the pointer.
TEST(MultiByteIndexes, Gb18030RangesAgainstTheIndex) {
  const auto& ranges = IndexData::instance().index("gb18030-ranges");
  // The index is a flat list of 207 pairs: even positions hold a range's first pointer, odd ones
  // its first code point.
  ASSERT_EQ(ranges.size(), 2u * 207u);
  // The first and last pointer of every range (and the one before the next range).
  for (std::size_t r = 0; r < 207; ++r) {
    const long start = ranges[2 * r];
    const long cp = ranges[2 * r + 1];
    // A range runs up to the pointer before the next one starts. The last has no successor and
    // ends at 1237575, which is U+10000 + (1237575 - 189000) = U+10FFFF.
    const long end = r + 1 < 207 ? ranges[2 * (r + 1)] - 1 : 1237575;
    for (const long pointer : {start, end}) {
      // Pointers from 39420 to 188999 lie between the end of the BMP and the first supplementary
      // character and decode to an error, so the nominal end of the range before 189000 is left
      // out.
      if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) continue;
      long expected = cp + pointer - start;
      // A single exception to the linear rule, also present in the gb18030 case table.
      if (pointer == 7457) expected = 0xE7C7;
      long p = pointer;
      // Splits the pointer into digits from the last byte to the first, with bases 10, 126 and 10;
      // the order matters because each division prepares the next digit. For 7457 the digits are
      // 7, 115, 5 and 0, which gives 81 35 F4 37.
      const auto b4 = static_cast<std::uint8_t>(p % 10 + 0x30);
      p /= 10;
      const auto b3 = static_cast<std::uint8_t>(p % 126 + 0x81);
      p /= 126;
      const auto b2 = static_cast<std::uint8_t>(p % 10 + 0x30);
      p /= 10;
      // What remains is the lead's offset and needs no modulo: the largest pointer, 1237575,
      // leaves 98, giving E3.
      const auto b1 = static_cast<std::uint8_t>(p + 0x81);
      const auto got = text::decode(std::vector<std::uint8_t>{b1, b2, b3, b4}, Encoding::Gb18030);
      EXPECT_EQ(got.text, utf8({static_cast<char32_t>(expected)})) << "pointer " << pointer;
    }
  }
}

}  // namespace
