// index_body_test.cpp - choice, decoding and cut of indexed bodies.
#include "document/index_body.hpp"

#include <gtest/gtest.h>

#include "document/html_to_text.hpp"

#include <string>
#include <vector>

namespace {

// Conversion to an unsigned byte is modulo 256, so '\xE9' becomes 0xE9 whether char is signed or
// not. The braces select the range constructor, as the iterators do not convert to a byte.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Works for ASCII alone, where the high byte of each unit is 0: "Hi" with the mark gives FF FE 48
// 00 69 00.
std::vector<std::uint8_t> utf16le(std::string_view ascii, bool with_mark) {
  std::vector<std::uint8_t> out;
  if (with_mark) out = {0xFF, 0xFE};
  for (const char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// Leaves the text body unset, so index_body_text has just the HTML to draw on; a test that wants
// both sets the text body afterwards.
archive::MessageRecord with_html(std::vector<std::uint8_t> html, std::optional<std::uint32_t> code_page) {
  archive::MessageRecord item;
  item.bodies.html = archive::HtmlBytes{std::move(html), code_page};
  return item;
}

// Both bodies are present and differ, so the result shows which one was chosen.
TEST(IndexBodyText, TextBodyWinsOverHtml) {
  archive::MessageRecord item = with_html(bytes_of("<p>html words</p>"), 65001);
  item.bodies.body = "plain words";
  EXPECT_EQ(service::index_body_text(item), "plain words");
}

// The second call depends on the code page: 0xE9 alone is not valid UTF-8, but in windows-1252 it
// is U+00E9, which becomes C3 A9. A record with no body at all gives an empty text, not an error.
TEST(IndexBodyText, HtmlBodyGivesItsWords) {
  EXPECT_EQ(service::index_body_text(with_html(bytes_of("<p>Hello&nbsp;<b>World</b></p>"), 65001)), "Hello World");
  EXPECT_EQ(service::index_body_text(with_html(bytes_of("<p>caf\xE9</p>"), 1252)), "caf\xC3\xA9");
  EXPECT_EQ(service::index_body_text(archive::MessageRecord{}), "");
}

// Read as windows-1252, FF FE would come out as two letters and the second byte of each unit as
// U+0000, so the expected words appear just when the mark is honoured.
TEST(IndexBodyText, ByteOrderMarkOverridesTheCodePage) {
  // Code page 1252 labels these bytes windows-1252; the mark says UTF-16LE.
  EXPECT_EQ(service::index_body_text(with_html(utf16le("<b>Hi</b> there", true), 1252)), "Hi there");
}

TEST(DecodeHtmlBody, LabelAndMark) {
  // The bytes are owned, not viewed, because utf16le and bytes_of return temporaries that would be
  // gone before the loop runs.
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::string_view charset;
    std::string_view text;
  };
  // Order of choice: a byte order mark first, then the label, then UTF-8 when the label is
  // unknown. Replacement can make the text longer than the input: 41 FF 42 is three bytes, and its
  // result is five, since U+FFFD takes three. That expected text is split in two literals because
  // "B" is a hexadecimal digit and would otherwise be read as part of the escape before it.
  const Case cases[] = {
      {"UTF-16LE mark beats another label", utf16le("<p>x", true), "windows-1252", "<p>x"},
      {"no mark, unknown label reads UTF-8", bytes_of("caf\xC3\xA9"), "no-such-charset", "caf\xC3\xA9"},
      {"label ignores case and white space", {0x63, 0xE9}, " \tWINDOWS-1252\n", "c\xC3\xA9"},
      {"label alias", {0xE9}, "latin1", "\xC3\xA9"},
      {"UTF-8 mark is removed", {0xEF, 0xBB, 0xBF, 0x41}, "windows-1252", "A"},
      {"UTF-16BE mark", {0xFE, 0xFF, 0x00, 0x41}, "UTF-8", "A"},
      {"two bytes of a UTF-8 mark are no mark", {0xEF, 0xBB}, "UTF-8", "\xEF\xBF\xBD"},
      {"malformed input becomes U+FFFD",
       {0x41, 0xFF, 0x42},
       "UTF-8",
       "A\xEF\xBF\xBD"
       "B"},
      {"UTF-16LE without a mark by its label", {0x41, 0x00}, "utf-16le", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(service::decode_html_body(c.bytes, c.charset), c.text);
  }
}

TEST(CutAtCharBoundary, NeverSplitsASequence) {
  // A three-byte character placed before, across and after the 65536-byte limit of a
  // 70000-byte body.
  struct Case {
    // Number of one-byte characters before the three-byte one, and so also the offset of its first
    // byte.
    std::size_t ascii_before;
    // Expected size after the cut. With 65534 bytes before it, the character fills bytes 65534 to
    // 65536; the last lies past the limit, so the cut moves back to 65534 and drops it whole.
    std::size_t kept;
  };
  const Case cases[] = {
      {65533, 65536},  // the character ends exactly at the limit
      {65534, 65534},  // its last byte would be byte 65536
      {65535, 65535},  // its second byte would be byte 65536
      {65536, 65536},  // it starts after the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii_before);
    std::string text(c.ascii_before, 'a');
    text += "\xE2\x82\xAC";
    // Fills up to 70000 bytes in each row, so the body is over the limit wherever the character
    // stands and a cut is needed.
    text.append(70000 - text.size(), 'b');
    archive::MessageRecord item;
    item.bodies.body = text;
    const std::string body = service::index_body_text(item);
    EXPECT_EQ(body.size(), c.kept);
    // The size alone would not show that the kept bytes are the first ones, unchanged.
    EXPECT_EQ(body, text.substr(0, c.kept));
  }
}

// Covers the ends of the backward search for a character's first byte: nothing to cut, no first
// byte to find, and nothing left over.
TEST(CutAtCharBoundary, ShortAndBrokenTexts) {
  std::string short_text = "\xE2\x82\xAC";
  // The text is exactly as long as the limit, so it stays whole.
  service::cut_at_char_boundary(short_text, 3);
  EXPECT_EQ(short_text, "\xE2\x82\xAC");
  std::string continuations(10, '\x80');
  // There is no first byte to find here, and the search gives up after three steps, the most
  // continuation bytes a UTF-8 character can have: 5 - 3 = 2.
  service::cut_at_char_boundary(continuations, 5);
  EXPECT_EQ(continuations.size(), 2U);
  std::string four = "\xF0\x9F\x98\x80";
  // The limit falls inside the one character, so the cut goes back to its start at 0 and leaves an
  // empty text.
  service::cut_at_char_boundary(four, 3);
  EXPECT_EQ(four, "");
}

TEST(IndexBodyText, LongHtmlIsCutAfterConversion) {
  std::string html;
  while (html.size() < 300000) html += "<span>\xE6\x9D\xB1\xE4\xBA\xAC word</span>\n";
  // Each 25-byte piece gives 11 bytes of words, so 300000 bytes of HTML give 12000 * 11 + 11999 =
  // 143999 bytes of text, well over the limit. Cutting the HTML to the limit before conversion
  // would leave less than half that limit in words.
  const std::string body = service::index_body_text(with_html(bytes_of(html), 65001));
  EXPECT_LE(body.size(), service::kMaxIndexBodyBytes);
  // A cut drops at most three bytes of a split character, so a body shorter than this means that
  // more was lost than the boundary requires.
  EXPECT_GT(body.size(), service::kMaxIndexBodyBytes - 4);
  const std::string whole = service::html_to_text(html);
  EXPECT_EQ(whole.compare(0, body.size(), body), 0);
}

}  // namespace
