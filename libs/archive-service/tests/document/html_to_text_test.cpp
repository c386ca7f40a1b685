// html_to_text_test.cpp - the words kept of HTML bodies.
#include "document/html_to_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The members are views of string literals, so the table below can be constexpr and owns nothing.
// A row's text must not hold a NUL byte, because a view made from a literal ends there.
struct HtmlCase {
  std::string_view name;
  std::string_view html;
  std::string_view text;
};

// A reference that is refused stays in the output as written, ampersand included. The two reach
// rows differ by one zero: in "&#000000065;" the ampersand is byte 0, the number sign byte 1, the
// nine digits bytes 2 to 10 and the semicolon byte 11, which still decodes to "A"; a tenth digit
// moves the semicolon to byte 12 and the text is kept. A block, comment or tag that never closes
// takes the rest of the input with it.
constexpr HtmlCase kCases[] = {
    {"tags and nbsp become blanks", "<p>Hello&nbsp;<b>World</b></p>", "Hello World"},
    {"entity names are case-sensitive", "A &AMP; B &amp; C", "A &AMP; B & C"},
    {"named entities", "&lt;a&gt; &quot;q&quot; &apos;s", "<a> \"q\" 's"},
    {"hexadecimal reference", "x&#x1F600;y", "x\xF0\x9F\x98\x80y"},
    {"hexadecimal reference, capital X and digits", "&#X1f600;", "\xF0\x9F\x98\x80"},
    {"decimal reference", "&#128512;", "\xF0\x9F\x98\x80"},
    {"leading plus sign", "&#+65;&#x+42;", "AB"},
    {"surrogate is not decoded", "&#xD800;", "&#xD800;"},
    {"above U+10FFFF is not decoded", "&#1114112;", "&#1114112;"},
    {"largest number in reach is not a code point", "&#xFFFFFFFF;", "&#xFFFFFFFF;"},
    {"empty and bad numbers", "&#; &#x; &#+; &#1a; &;", "&#; &#x; &#+; &#1a; &;"},
    {"semicolon 11 bytes after the ampersand is in reach", "&#000000065;", "A"},
    {"semicolon 12 bytes after the ampersand is out of reach", "&#0000000065;", "&#0000000065;"},
    {"unknown name", "&copy; &nbsp", "&copy; &nbsp"},
    {"reference to white space splits words", "a&#x2003;b&#10;c", "a b c"},
    {"style block in any case", "a<STYLE>p{}</Style>b<style type=x>q</style>c", "a b c"},
    {"script block in mixed case", "a<ScRiPt>x<y</SCRIPT>b", "a b"},
    {"a name that only begins with style opens a block", "a<styles>x</style>b", "a b"},
    {"header is an ordinary tag", "<header>Top</header>", "Top"},
    {"head with or without attributes drops its content", "<head>T</head>x <HEAD lang=en>U</head>y", "x y"},
    {"head followed by another character is a tag", "<head\tx>T</head>", "T"},
    {"comment", "a<!-- <b>x</b> -->b", "a b"},
    {"comment closed at once", "a<!-->b", "a b"},
    {"unclosed comment drops the rest", "a<!-- b", "a"},
    {"unclosed style drops the rest", "a<style>b", "a"},
    {"unclosed script drops the rest", "a<script>b", "a"},
    {"unclosed head drops the rest", "a<head>b", "a"},
    {"lone angle bracket drops the rest", "a < b", "a"},
    {"quoted > ends the tag", "<a title=\"x>y\">z</a>", "y\">z"},
    {"white space of every kind collapses", " \t a\xC2\xA0\xE3\x80\x80 b\r\n\xE2\x80\xA9 ", "a b"},
    {"no white space at the ends", "<p> </p>", ""},
    {"empty input", "", ""},
    {"short openers near the end", "a<st", "a"},
    {"bytes that are not UTF-8 are kept", "a\xFF<b>\xC3", "a\xFF \xC3"},
};

// All rows run even when one fails, since EXPECT does not leave the loop; the trace names the
// failing row.
TEST(HtmlToText, KeepsTheWords) {
  for (const HtmlCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(service::html_to_text(c.html), c.text);
  }
}

TEST(HtmlToText, PrefixIsAPrefixOfTheWholeResult) {
  std::string html;
  // Each round leaves the 8 bytes of "word&" and one three-byte character, and the tags and blanks
  // between two rounds collapse to one blank. The whole text is therefore 2000 * 8 + 1999 = 17999
  // bytes, longer than the largest limit in the loop.
  for (int i = 0; i < 2000; ++i) html += "<td>word&amp;\xE6\x9D\xB1</td>  ";
  const std::string whole = service::html_to_text(html);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{12345}}) {
    SCOPED_TRACE(limit);
    const std::string prefix = service::html_to_text_prefix(html, limit);
    // The prefix must pass the limit, not just reach it, as long as the whole text is longer; even
    // a limit of 0 has to give at least one byte.
    EXPECT_GT(prefix.size(), limit);
    EXPECT_EQ(whole.compare(0, prefix.size(), prefix), 0);
  }
  // With the limit at the full size no longer prefix exists, so the complete text comes back.
  EXPECT_EQ(service::html_to_text_prefix(html, whole.size()), whole);
}

TEST(HtmlToText, ManyUnclosedOpenersStayLinear) {
  // Every '<' and '&' searches forward; a text of nothing but openers must still end quickly.
  const std::string amps(1 << 20, '&');
  // No semicolon follows, so none of the 1048576 ampersands starts a reference and the text comes
  // back unchanged.
  EXPECT_EQ(service::html_to_text(amps), amps);
  std::string unclosed = "x<style>";
  // Both pieces are near misses, one byte short of the end tag's name and of a comment opener. The
  // style block thus stays open over 900000 bytes, and just the "x" before it is kept.
  for (int i = 0; i < 100000; ++i) unclosed += "</styl<!-";
  EXPECT_EQ(service::html_to_text(unclosed), "x");
}

}  // namespace
