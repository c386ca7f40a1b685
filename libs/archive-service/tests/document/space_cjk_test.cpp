// space_cjk_test.cpp - blanks around CJK, Kana and Hangul characters.
#include "document/space_cjk.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text has characters of two and three bytes, so it is the character ranges, not the mere
// presence of non-ASCII bytes, that decide whether a copy is made.
TEST(SpaceCjk, ReturnsTextWithoutCjkItself) {
  const std::string text = "Hello, w\xC3\xB6rld \xE2\x82\xAC \xD0\x96";
  const service::SpacedText spaced = service::space_cjk(text);
  EXPECT_FALSE(spaced.is_copy());
  // Equal pointers prove that the input is handed back uncopied, so the caller must keep it alive
  // as long as the result.
  EXPECT_EQ(spaced.text().data(), text.data());
}

// Each character brings its own pair of blanks and neighbours do not share one, so two in a row
// are two blanks apart, and a text that starts or ends with one gets a blank at that end.
TEST(SpaceCjk, SurroundsEachCharacterWithBlanks) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xE6\x9D\xB1\xE4\xBA\xAC", " \xE6\x9D\xB1  \xE4\xBA\xAC "},  // 東京
      {"a\xE3\x81\x82"
       "b",
       "a \xE3\x81\x82 b"},                        // Hiragana あ
      {"\xED\x95\x9C", " \xED\x95\x9C "},          // Hangul 한
      {"\xEF\xBD\xB1", " \xEF\xBD\xB1 "},          // halfwidth ｱ
      {"\xF0\xA0\x80\x80", " \xF0\xA0\x80\x80 "},  // U+20000
      {"\xF0\xB1\x8D\x8F", " \xF0\xB1\x8D\x8F "},  // U+3134F, the last
  };
  for (const auto& [text, spaced] : cases) {
    SCOPED_TRACE(text);
    const service::SpacedText result = service::space_cjk(text);
    EXPECT_TRUE(result.is_copy());
    EXPECT_EQ(result.text(), spaced);
  }
}

// Each range is tested at its first and last code point and just outside: U+FF65 no, U+FF66 yes,
// U+FF9F yes, U+FFA0 no. Calling the predicate directly keeps the UTF-8 decoding out of it.
TEST(SpaceCjk, RangeEdges) {
  const std::pair<char32_t, bool> cases[] = {
      {0x303F, false}, {0x3040, true},   {0x30FF, true},  {0x3100, false}, {0x31EF, false},  {0x31F0, true},
      {0x31FF, true},  {0x3400, true},   {0x4DBF, true},  {0x4DC0, false}, {0x4E00, true},   {0x9FFF, true},
      {0xA000, false}, {0xABFF, false},  {0xAC00, true},  {0xD7AF, true},  {0xD7B0, false},  {0xF8FF, false},
      {0xF900, true},  {0xFAFF, true},   {0xFB00, false}, {0xFF65, false}, {0xFF66, true},   {0xFF9F, true},
      {0xFFA0, false}, {0x1FFFF, false}, {0x20000, true}, {0x3134F, true}, {0x31350, false},
  };
  for (const auto& [code_point, spaced] : cases) {
    // Shown as a number, because C++20 streams of char take no char32_t.
    SCOPED_TRACE(static_cast<std::uint32_t>(code_point));
    EXPECT_EQ(service::is_spaced_cjk(code_point), spaced);
  }
}

// The first two bytes begin a three-byte character that "x" breaks off, so they pass through with
// no blanks. The decoder has to pick up again at "x", or the complete character after it would
// miss its blanks; the stray last byte is copied too.
TEST(SpaceCjk, CopiesBrokenBytesUnchanged) {
  const std::string text =
      "\xE6\x9D"
      "x\xE6\x9D\xB1\xFF";
  EXPECT_EQ(service::space_cjk(text).text(),
            "\xE6\x9D"
            "x \xE6\x9D\xB1 \xFF");
}

}  // namespace
