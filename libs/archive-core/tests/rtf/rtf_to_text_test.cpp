// rtf_to_text_test.cpp - RTF kinds, text and HTML recovery, encodings, skipped destinations.
#include "archive/rtf/rtf_to_text.hpp"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace archive {
namespace {

// The span only borrows the characters, so the string behind the view must live until the call
// returns.
RtfConversion convert(std::string_view rtf) {
  return rtf_to_text(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

// The space after "\ansi" delimits that word and is not text, so a body may begin with letters
// without changing the word.
std::string native(std::string_view body) { return "{\\rtf1\\ansi " + std::string(body) + "}"; }
// No space follows "\deff0" here or in encapsulated_text. A body starting with a digit would
// extend that number, and one starting with a space would lose it as the delimiter.
std::string encapsulated_html(std::string_view body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0" + std::string(body) + "}";
}
std::string encapsulated_text(std::string_view body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0" + std::string(body) + "}";
}

struct TextCase {
  const char* name;
  std::string rtf;
  std::string_view expected;
};

// Checks the kind first, then that only the matching field is filled: HTML goes to html, and the
// other two kinds go to text. A failed ASSERT returns from this helper alone, so the calling loop
// still runs its remaining cases.
void expect_text(const TextCase& c, RtfKind kind) {
  SCOPED_TRACE(c.name);
  const RtfConversion conversion = convert(c.rtf);
  EXPECT_EQ(conversion.kind, kind);
  if (kind == RtfKind::EncapsulatedHtml) {
    EXPECT_FALSE(conversion.text.has_value());
    ASSERT_TRUE(conversion.html.has_value());
    EXPECT_EQ(*conversion.html, c.expected);
  } else {
    EXPECT_FALSE(conversion.html.has_value());
    ASSERT_TRUE(conversion.text.has_value());
    EXPECT_EQ(*conversion.text, c.expected);
  }
}

// Damaged input loses as little text as possible. A broken hex escape drops only the backslash and
// quote, so "a\'zqb" gives "azqb" and "a\'4" at the end gives "a4". Surplus closing braces do not
// stop the reading, and an unknown word such as "\PAR" disappears together with its delimiting
// space.
TEST(RtfToText, NativeTextAndTypographicCharacters) {
  const TextCase cases[] = {
      {"plain", native("hello world"), "hello world"},
      {"line breaks inside the RTF are not text", native("hel\r\nlo\n world"), "hello world"},
      {"paragraphs and lines", native("one\\par two\\line three"), "one\r\ntwo\r\nthree"},
      {"trailing paragraph marks are trimmed", native("last\\par\\par\\par"), "last"},
      {"tab", native("a\\tab b"), "a\tb"},
      {"typographic words", native("\\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote"),
       "\u2022\u2014\u2013\u2018\u2019\u201C\u201D"},
      {"control symbols", native("a\\~b\\_c\\-d\\:e\\|f"), "a\u00A0b\u2011cdef"},
      {"escaped backslash and braces", native("\\\\ \\{x\\}"), "\\ {x}"},
      {"formatting words vanish", native("\\b bold\\b0  \\i it\\i0"), "bold it"},
      {"space after a number is its delimiter", native("\\fs20 x"), "x"},
      {"word number runs past 64 bits", native("\\fs99999999999999999999999 x"), "x"},
      {"lone minus is consumed", native("\\fs- x"), "x"},
      {"broken hex escape is dropped", native("a\\'zqb"), "azqb"},
      {"hex escape cut by the end", "{\\rtf1 a\\'4", "a4"},
      {"backslash at the very end", "{\\rtf1 a\\", "a"},
      {"unbalanced braces", "}}{\\rtf1 a}}}b{{", "ab"},
      {"case matters for words", native("\\PAR x\\Par"), "x"},
  };
  for (const auto& c : cases) expect_text(c, RtfKind::Native);
}

// The encoding of a byte comes from the current font's charset if one is known, otherwise from
// "\ansicpg", otherwise from windows-1252. So 0xE0 is U+00E0 by default but U+0430 under the font
// with charset 204. Adjacent escapes are decoded together as one run, which is how 0x82 and 0xA0
// become the single character U+3042. A run that opens with a UTF-8 byte-order mark is read as
// UTF-8, and the mark is dropped.
TEST(RtfToText, EncodingsOfEightBitText) {
  const TextCase cases[] = {
      {"windows-1252 by default", native("caf\\'e9"), "caf\u00e9"},
      {"ansicpg chooses the document encoding", native("\\ansicpg1250\\'e8"), "\u010d"},
      {"unknown ansicpg leaves windows-1252", native("\\ansicpg99999\\'e8"), "\u00e8"},
      {"negative ansicpg is ignored", native("\\ansicpg-5\\'e8"), "\u00e8"},
      {"multi-byte pair across two escapes", native("\\ansicpg932\\'82\\'a0"), "\u3042"},
      {"font charset chooses the encoding", native("{\\fonttbl{\\f1\\fcharset204 Arial;}}\\f1\\'e0"), "\u0430"},
      {"symbol charset keeps the document encoding", native("{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1\\'e0"), "\u00e0"},
      {"deff is not consulted", native("\\deff1{\\fonttbl{\\f1\\fcharset204 Arial;}}\\'e0"), "\u00e0"},
      {"font encoding ends with its group", native("{\\fonttbl{\\f1\\fcharset204 A;}}{\\f1\\'e0}\\'e0"),
       "\u0430\u00e0"},
      {"f without number returns to the document encoding",
       native("{\\fonttbl{\\f1\\fcharset204 A;}}\\f1\\'e0\\f\\'e0"), "\u0430\u00e0"},
      {"unknown font number reads in the document encoding", native("{\\fonttbl{\\f1\\fcharset204 A;}}\\f7\\'e0"),
       "\u00e0"},
      {"later fcharset for a font replaces the earlier",
       native("{\\fonttbl{\\f1\\fcharset204 A;}{\\f1\\fcharset161 B;}}\\f1\\'e1"), "\u03b1"},
      {"encoding change between runs", native("{\\fonttbl{\\f1\\fcharset204 A;}}\\'e0{\\f1\\'e0}"), "\u00e0\u0430"},
      {"byte-order mark at the start of a run", native("\\'ef\\'bb\\'bf\\'c3\\'a9"), "\u00e9"},
  };
  for (const auto& c : cases) expect_text(c, RtfKind::Native);
}

TEST(RtfToText, UnicodeEscapesAndTheirFallbacks) {
  const TextCase cases[] = {
      {"fallback skipped under uc1", native("\\u8364?"), "\u20ac"},
      {"fallback kept under uc0", native("\\uc0\\u8364?"), "\u20ac?"},
      {"two fallback bytes under uc2", native("\\uc2\\u8364??x"), "\u20acx"},
      {"hex fallback counts as one", native("\\u8364\\'80x"), "\u20acx"},
      {"symbol fallback counts as one", native("\\u8364\\~x"), "\u20acx"},
      {"closing brace ends the skipping", native("{\\uc2\\u8364}ab"), "\u20acab"},
      {"negative numbers are signed 16-bit", native("\\u-3913?"), "\uf0b7"},
      {"surrogate pair", native("\\u55357\\u56832"), "\U0001F600"},
      {"unpaired high surrogate at the end", native("\\u55357 x"), "\ufffd"},
      {"high surrogate then text", native("\\uc0\\u55357 x"), "\ufffdx"},
      {"two high surrogates", native("\\uc0\\u55357\\u55357\\u56832"), "\ufffd\U0001F600"},
      {"lone low surrogate", native("\\uc0\\u56832 x"), "\ufffdx"},
      {"beyond any code point", native("\\uc0\\u2000000"), "\ufffd"},
      {"missing number is U+0000", native("\\uc0\\u x"), std::string_view("\0x", 2)},
      {"uc group scope", native("{\\uc0\\u8364?}\\u8364?"), "\u20ac?\u20ac"},
  };
  for (const auto& c : cases) expect_text(c, RtfKind::Native);
}

TEST(RtfToText, DestinationsThatAreSkipped) {
  const TextCase cases[] = {
      {"header destination", native("{\\header x}y"), "y"},
      {"destination word must open the group", native("{\\b\\header x}y"), "xy"},
      {"destination word is case-sensitive", native("{\\Header x}"), "x"},
      {"longer word is another word", native("{\\headerx x}"), "x"},
      {"starred unknown destination", native("{\\*\\unknownthing x}y"), "y"},
      {"star not at group start does nothing", native("{\\b\\*\\foo x}"), "x"},
      {"font table", native("{\\fonttbl{\\f0\\fswiss Arial;}}y"), "y"},
      {"colour table and stylesheet", native("{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{Normal;}}y"), "y"},
      {"info with a title", native("{\\info{\\title The title}{\\author A}}y"), "y"},
      {"picture data", native("{\\pict\\pngblip 89504e47}y"), "y"},
      {"object with data", native("{\\object{\\*\\objclass Word}{\\objdata 0102}}y"), "y"},
      {"field instruction, result kept", native("{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}"), "link"},
      {"nested groups inside a skipped one", native("{\\footnote a{b{c}}}d"), "d"},
      {"htmltag outside HTML mode", native("{\\*\\htmltag84 <br>}x"), "x"},
      {"u keeps the group start", native("{\\u8364\\*\\foo x}y"), "\u20acy"},
      {"text clears the group start", native("{\\u8364?\\*\\foo x}y"), "\u20acxy"},
  };
  for (const auto& c : cases) expect_text(c, RtfKind::Native);
}

// Content of "\htmltag" groups is emitted as markup, even inside an "\htmlrtf" span, while
// ordinary text in such a span is dropped until "\htmlrtf0". Raw line breaks between groups add
// nothing; "\par" outside a span adds CR LF. Trailing breaks are kept here, whereas native text
// has them trimmed.
TEST(RtfToText, EncapsulatedHtmlRebuildsTheTags) {
  const TextCase cases[] = {
      {"html tag group", encapsulated_html("{\\*\\htmltag84 <br>}"), "<br>"},
      {"other starred word stays dropped", encapsulated_html("{\\*\\mhtmltag84 <br>}"), ""},
      {"htmlrtf span is dropped", encapsulated_html("\\htmlrtf Hi\\htmlrtf0"), ""},
      {"htmlrtf with non-zero number", encapsulated_html("\\htmlrtf1 Hi\\htmlrtf0 there"), "there"},
      {"tags inside an htmlrtf span still emit", encapsulated_html("\\htmlrtf {\\*\\htmltag64 <p>}\\htmlrtf0"), "<p>"},
      {"whole document",
       encapsulated_html("{\\*\\htmltag19 <html>}\r\n{\\*\\htmltag34 <head>}{\\*\\htmltag41 <body>}\r\n"
                         "\\htmlrtf {\\htmlrtf0 Caf\\'e9 \\htmlrtf}\\htmlrtf0 \r\n"
                         "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 x\\par\\htmlrtf}\\htmlrtf0 "
                         "{\\*\\htmltag72 </body>}{\\*\\htmltag27 </html>}"),
       "<html><head><body>Caf\u00e9 <p>x\r\n</body></html>"},
      {"escaped braces in tags", encapsulated_html("{\\*\\htmltag241 <style>p \\{margin:0\\}</style>}"),
       "<style>p {margin:0}</style>"},
      {"entities stay as written", encapsulated_html("{\\*\\htmltag0 &nbsp;}\\u8364?"), "&nbsp;\u20ac"},
      {"trailing line breaks kept", encapsulated_html("x\\par\\par"), "x\r\n\r\n"},
      {"font table still skipped", encapsulated_html("{\\fonttbl{\\f0\\fswiss Arial;}}x"), "x"},
  };
  for (const auto& c : cases) expect_text(c, RtfKind::EncapsulatedHtml);
}

// In this mode "\htmlrtf" does not suppress anything, so "Hi" survives, and the final "\par" is
// trimmed as in native RTF.
TEST(RtfToText, EncapsulatedTextIgnoresHtmlWords) {
  const TextCase cases[] = {
      {"htmlrtf is an ordinary word", encapsulated_text("\\htmlrtf Hi\\htmlrtf0"), "Hi"},
      {"text with paragraphs", encapsulated_text("{\\fonttbl{\\f0 Courier;}}\\f0 line one\\par line two\\par"),
       "line one\r\nline two"},
  };
  for (const auto& c : cases) expect_text(c, RtfKind::EncapsulatedText);
}

// The whole marker has to fit, not just its start. "\fromhtml1" has 10 characters, so offset 502
// ends exactly at 512 and 503 is one too far; "\fromtext" has 9, which moves its last good offset
// to 503.
TEST(RtfToText, MarkerMustLieWithinTheFirst512Bytes) {
  const auto padded = [](std::size_t offset, std::string_view marker) {
    // "{\rtf1" takes 6 characters, so offset - 6 spaces put the marker exactly at the offset. An
    // offset below 6 would wrap the unsigned subtraction.
    return "{\\rtf1" + std::string(offset - 6, ' ') + std::string(marker) + " x}";
  };
  const struct {
    std::size_t offset;
    std::string_view marker;
    RtfKind kind;
  } cases[] = {
      {502, "\\fromhtml1", RtfKind::EncapsulatedHtml},
      {503, "\\fromhtml1", RtfKind::Native},
      {503, "\\fromtext", RtfKind::EncapsulatedText},
      {504, "\\fromtext", RtfKind::Native},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.marker << " at " << c.offset);
    const std::string rtf = padded(c.offset, c.marker);
    // Guards the padding arithmetic: if the marker were misplaced, the boundary cases would prove
    // nothing.
    ASSERT_EQ(rtf.find(c.marker), c.offset);
    EXPECT_EQ(convert(rtf).kind, c.kind);
  }
  // "\fromhtml" without its 1 is no HTML marker.
  EXPECT_EQ(convert("{\\rtf1\\fromhtml0 x}").kind, RtfKind::Native);
  // With both markers present, HTML wins.
  EXPECT_EQ(convert("{\\rtf1\\fromhtml1\\fromtext x}").kind, RtfKind::EncapsulatedHtml);
}

// Repeated causes are reported once: two pictures give one entry, and an object plus its
// placeholder give one OLE entry. Formatting is listed for the native cases but not for the
// encapsulated ones.
TEST(RtfToText, LostFeaturesAreNamedOnceInOrder) {
  const struct {
    const char* name;
    std::string rtf;
    std::vector<std::string_view> lost;
  } cases[] = {
      {"plain native", native("x"), {kLostFormatting}},
      {"native with everything",
       native("{\\object{\\objdata 00}}{\\pict 00}{\\pict 01}\\objattph"),
       {kLostPictures, kLostOleObjects, kLostFormatting}},
      {"placeholder only", native("\\objattph x"), {kLostOleObjects, kLostFormatting}},
      {"html with a picture", encapsulated_html("{\\pict\\wmetafile8 00}"), {kLostPictures}},
      {"text with nothing", encapsulated_text("x"), {}},
      {"bytes inside a text run count", native("a\\\\pict b"), {kLostPictures, kLostFormatting}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto conversion = convert(c.rtf);
    // Vector equality also compares positions, so this pins the order: pictures, OLE objects, then
    // formatting.
    EXPECT_EQ(std::vector<std::string>(c.lost.begin(), c.lost.end()), conversion.lost_features);
  }
  // The escaped backslash puts "\pict" into the bytes, which is what the search looks at.
  const auto escaped = convert(native("a\\\\pict b"));
  // The parser correctly yields a literal backslash followed by "pict", although the feature
  // search has counted the same bytes as a picture.
  EXPECT_EQ(escaped.text, "a\\pict b");
}

TEST(RtfToText, KindNames) {
  EXPECT_EQ(to_string(RtfKind::EncapsulatedHtml), "EncapsulatedHtml");
  EXPECT_EQ(to_string(RtfKind::EncapsulatedText), "EncapsulatedText");
  EXPECT_EQ(to_string(RtfKind::Native), "Native");
}

TEST(RtfToText, DeepNestingIsReadWithoutRecursionOrUnboundedState) {
  // One call frame per brace at 200,000 levels would be likely to exhaust the stack, so this depth
  // shows that nesting is not followed by recursion.
  constexpr std::size_t kDepth = 200000;
  const std::string deep = std::string(kDepth, '{') + "x" + std::string(kDepth, '}') + "y";
  EXPECT_EQ(convert(deep).text, "xy");

  // A destination opened beyond the tracked depth stays contained once the nesting unwinds.
  const std::size_t beyond = kMaxRtfGroupDepth + 10;
  // Ten levels past the limit, the reader no longer has a saved state for each group. The hidden
  // text must not leak, and the price is that the "a" next to it is lost too; reading resumes once
  // the braces have closed.
  const std::string contained = std::string(beyond, '{') + "{\\*\\secret hidden}a" + std::string(beyond, '}') + "shown";
  EXPECT_EQ(convert(contained).text, "shown");

  // Within the tracked depth, every group restores exactly.
  const std::string restored = std::string(100, '{') + "{\\*\\secret hidden}a" + std::string(100, '}') + "b";
  // Compare with the case above: at 101 levels the state before the hidden group comes back at its
  // closing brace, so the "a" is kept.
  EXPECT_EQ(convert(restored).text, "ab");
}

TEST(RtfToText, ArbitraryBytesNeverCrash) {
  std::mt19937 random(7);
  // Weighted towards braces, backslashes, digits and letters of words the reader knows, so random
  // strings often form real RTF syntax. The two high bytes add text outside ASCII.
  const std::string_view alphabet = "{}\\'*uc0123456789-abfhtmlrpx \r\n\xe9\x82";
  for (int round = 0; round < 3000; ++round) {
    // Even rounds start in HTML mode and every third round uses arbitrary bytes, so six successive
    // rounds cover each pairing of prefix and byte source.
    std::string rtf = round % 2 == 0 ? "{\\rtf1\\fromhtml1 " : "";
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      rtf.push_back(round % 3 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()]);
    }
    const auto conversion = convert(rtf);
    // Comparing the two flags for inequality demands exactly one output, whatever the input was.
    EXPECT_NE(conversion.html.has_value(), conversion.text.has_value());
  }
}

}  // namespace
}  // namespace archive
