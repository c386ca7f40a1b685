// white_space_and_case_test.cpp - the White_Space list, trimming, and ASCII-only case folding.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include "text/ascii_case.hpp"
#include "text/white_space.hpp"

namespace {

TEST(WhiteSpace, MatchesTheUnicodePropertyForEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool unicode = u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
    ASSERT_EQ(text::is_white_space(c), unicode) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(WhiteSpace, TrimsBothEndsAndKeepsIllFormedUnits) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\xE3\x80\x80subject\xC2\xA0", "subject"},  // U+3000 ... U+00A0
      {"\xE2\x80\xAF"
       "x"
       "\xE2\x80\xA8",
       "x"},                        // U+202F ... U+2028
      {" \xFF ", "\xFF"},           // a stray byte is not white space
      {" a\xE2\x80", "a\xE2\x80"},  // a cut-off character at the end stays
      {"\t\xE2x", "\xE2x"},         // and one before the last character
      {"\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},  // U+200B ZERO WIDTH SPACE is not White_Space
  };
  for (const auto& [input, trimmed] : cases) {
    EXPECT_EQ(text::trim_white_space(input), trimmed) << input;
  }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(text::to_lower_ascii("IPM.Note.SMIME"), "ipm.note.smime");
  EXPECT_EQ(text::to_upper_ascii("ipm.task"), "IPM.TASK");
  // Dotless i (U+0131) and long s (U+017F) have Unicode upper-case forms I and S; ASCII folding
  // must leave them alone, so these never equal "IPM.NOTE" or "IPM.TASK".
  EXPECT_EQ(text::to_upper_ascii("\xC4\xB1pm.note"), "\xC4\xB1PM.NOTE");
  EXPECT_EQ(text::to_upper_ascii("ipm.ta\xC5\xBFk"), "IPM.TA\xC5\xBFK");
  EXPECT_EQ(text::to_lower_ascii("\xC3\x84"
                                 "B"),
            "\xC3\x84"
            "b");  // Ä stays as it is
  EXPECT_TRUE(text::equals_ascii_case_insensitive("SmTp", "SMTP"));
  EXPECT_FALSE(text::equals_ascii_case_insensitive("SMTP ", "SMTP"));
  EXPECT_TRUE(text::starts_with_ascii_case_insensitive("Content-Type: x", "content-type:"));
  EXPECT_FALSE(text::starts_with_ascii_case_insensitive("Cont", "content"));
  // From a position: at the end only the empty prefix continues, and past the end nothing does.
  EXPECT_TRUE(text::continues_with_ascii_case_insensitive("a<STYLE>", 1, "<style"));
  EXPECT_FALSE(text::continues_with_ascii_case_insensitive("a<STY", 1, "<style"));
  EXPECT_TRUE(text::continues_with_ascii_case_insensitive("abc", 3, ""));
  EXPECT_FALSE(text::continues_with_ascii_case_insensitive("abc", 3, "a"));
  EXPECT_FALSE(text::continues_with_ascii_case_insensitive("abc", 4, ""));
}

}  // namespace
