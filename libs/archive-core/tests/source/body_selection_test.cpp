// body_selection_test.cpp - which bodies select_body chooses, with origins, notes and warnings.
#include "archive/source/body_selection.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pst_writer/lzfu_compressor.hpp"

namespace archive {
namespace {

using quillmere_test::compress_lzfu;
using quillmere_test::store_mela;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Copies byte for byte, with no decoding, so characters above 0x7F given as \x escapes keep their
// values.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Native means that neither \fromhtml nor \fromtext appears. The converted text expected from it
// is "Native body": the font table is not text, and the final \par leaves no line break at the
// end.
constexpr std::string_view kNativeRtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Native body\\par}";
// The same text with a \pict and an \object group, each holding only a token of data. Their
// presence is what triggers the notes about pictures and objects.
constexpr std::string_view kNativeRtfWithPicture =
    "{\\rtf1\\ansi Native body{\\pict\\pngblip 00}\\par{\\object{\\objdata 00}}}";
// The tags sit in \*\htmltag groups and the text between them. Putting both back in order gives
// "<p>", "Hi" and "</p>", so the recovered HTML is "<p>Hi</p>".
constexpr std::string_view kHtmlRtf = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}Hi{\\*\\htmltag </p>}}";
// The added picture does not change the recovered HTML, which is still "<p>Hi</p>"; it only causes
// a warning.
constexpr std::string_view kHtmlRtfWithPicture =
    "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}Hi{\\pict 00}{\\*\\htmltag </p>}}";
constexpr std::string_view kTextRtf = "{\\rtf1\\ansi\\fromtext Plain\\par}";

// These notes are compared word for word with what select_body returns, so a change of wording
// there must be made here too.
const std::string kConvertedNote =
    "plain-text body converted from native RTF (formatting not carried; original RTF kept)";
const std::string kKeptFormatting =
    "not representable outside the kept RTF part: RTF formatting (fonts, colours, tables, layout)";
const std::string kKeptPictures = "not representable outside the kept RTF part: embedded pictures (\\pict)";
const std::string kKeptObjects = "not representable outside the kept RTF part: embedded OLE objects";
const std::string kHtmlFromRtfNote = "HTML body de-encapsulated from compressed RTF";
const std::string kTextFromRtfNote = "plain-text body de-encapsulated from compressed RTF";
const std::string kNoMarkupNote = "PR_HTML holds no markup; exported as plain text";

// Code page 65001 is UTF-8, which matches the charset that with_html expects by default.
HtmlBytes html_of(std::string_view text, std::optional<std::uint32_t> code_page = 65001) {
  return HtmlBytes{bytes_of(text), code_page};
}

// Takes the RTF as readable source and compresses it, because select_body expects the stored,
// compressed form. An argument of {} means that body is not there.
BodyParts parts(std::optional<std::string> body, std::optional<HtmlBytes> html, std::optional<std::string_view> rtf) {
  BodyParts result;
  result.body = std::move(body);
  result.html = std::move(html);
  if (rtf) result.rtf_compressed = compress_lzfu(*rtf);
  // The flag follows the stream here. Tests that fill BodyParts by hand have to set both
  // themselves.
  result.has_rtf = result.rtf_compressed.has_value();
  return result;
}

// What a selection should hold. A default object expects nothing, and the members left unset are
// checked as absent, so a case also fails when select_body returns a body that it did not name.
struct Expected {
  std::optional<std::string> text;
  // Compared only when `text` is set, since the origin of a missing text has no meaning;
  // `html_origin` and `html_charset` depend on `html` in the same way.
  TextOrigin text_origin = TextOrigin::PrBody;
  std::optional<std::string> html;
  std::string html_charset;
  HtmlOrigin html_origin = HtmlOrigin::PrHtml;
  std::optional<std::string_view> rtf;
  // Separate from `rtf`: the kind is reported for RTF that was recognised, even when the RTF
  // itself is not kept in the selection.
  std::optional<RtfKind> rtf_kind;
  Texts conversions;
  Texts warnings;

  // Builders, so that each case names only what it expects to be there.
  Expected with_text(std::string value, TextOrigin origin = TextOrigin::PrBody) const {
    // Each builder changes a copy and returns it. That lets all cases start from the one constant
    // kNothing and chain calls without affecting each other.
    Expected e = *this;
    e.text = std::move(value);
    e.text_origin = origin;
    return e;
  }
  Expected with_html(std::string value, HtmlOrigin origin = HtmlOrigin::PrHtml, std::string charset = "UTF-8") const {
    Expected e = *this;
    e.html = std::move(value);
    e.html_origin = origin;
    e.html_charset = std::move(charset);
    return e;
  }
  // Leaving out `kept` states that the RTF was recognised but must not be in the result, which
  // expect_selection then checks.
  Expected with_rtf_kind(RtfKind kind, std::optional<std::string_view> kept = std::nullopt) const {
    Expected e = *this;
    e.rtf_kind = kind;
    e.rtf = kept;
    return e;
  }
  // Conversions and warnings are separate lists, and the order within each counts, because whole
  // vectors are compared.
  Expected with_notes(Texts conversion_notes, Texts warning_texts = {}) const {
    Expected e = *this;
    e.conversions = std::move(conversion_notes);
    e.warnings = std::move(warning_texts);
    return e;
  }
};

const Expected kNothing{};

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, so
// the remaining checks of that case are skipped while the calling loop goes on with the next case.
void expect_selection(const BodySelection& got, const Expected& want) {
  EXPECT_EQ(got.text, want.text);
  if (want.text) {
    // Compared as names, so that a failure prints a readable word instead of a raw enum value.
    EXPECT_EQ(to_string(got.text_origin), to_string(want.text_origin));
  }
  if (want.html) {
    // Must hold before the optional is dereferenced on the next line.
    ASSERT_TRUE(got.html.has_value());
    EXPECT_EQ(std::string(got.html->begin(), got.html->end()), *want.html);
    EXPECT_EQ(got.html_charset, want.html_charset);
    EXPECT_EQ(to_string(got.html_origin), to_string(want.html_origin));
  } else {
    EXPECT_FALSE(got.html.has_value());
  }
  if (want.rtf) {
    ASSERT_TRUE(got.rtf.has_value());
    EXPECT_EQ(std::string(got.rtf->begin(), got.rtf->end()), *want.rtf);
  } else {
    EXPECT_FALSE(got.rtf.has_value());
  }
  EXPECT_EQ(got.rtf_kind, want.rtf_kind);
  EXPECT_EQ(got.conversions, want.conversions);
  EXPECT_EQ(got.warnings, want.warnings);
}

struct SelectionCase {
  const char* name;
  BodyParts input;
  Expected expected;
};

// A matrix of stored bodies. Text comes from PR_BODY if there is one, then from text-encapsulating
// RTF. Native RTF is converted to text only if no PR_HTML with markup exists, and PR_HTML without
// markup serves as text only when nothing better is found.
TEST(SelectBody, CombinationsOfStoredBodies) {
  constexpr auto kPrBody = TextOrigin::PrBody;
  constexpr auto kFromNative = TextOrigin::RtfConvertedToText;
  constexpr auto kFromTextRtf = TextOrigin::RtfEncapsulatedText;
  constexpr auto kFromHtmlText = TextOrigin::PrHtmlWithoutMarkup;
  constexpr auto kPrHtml = HtmlOrigin::PrHtml;
  constexpr auto kFromHtmlRtf = HtmlOrigin::RtfEncapsulatedHtml;
  // A warning and not a conversion note, because the picture is lost: HTML taken from RTF replaces
  // that RTF, which is not kept. With stored PR_HTML the same RTF gives no warning, since nothing
  // is recovered from it.
  const std::string picture_warning =
      "RTF-encapsulated HTML contained embedded pictures (\\pict), which the recovered HTML does not carry";

  // Native RTF is kept when no PR_HTML is stored or when the text was made from it. So PR_BODY
  // with native RTF keeps it, but adding even markup-free PR_HTML drops it. The formatting note
  // appears only when the text was converted from the RTF; the picture and object notes appear
  // whenever RTF containing them is kept.
  const SelectionCase cases[] = {
      {"nothing at all", parts({}, {}, {}), kNothing},
      {"PR_BODY only", parts("Hello", {}, {}), kNothing.with_text("Hello")},
      {"PR_HTML only", parts({}, html_of("<p>Hi</p>"), {}), kNothing.with_html("<p>Hi</p>")},
      {"PR_BODY, PR_HTML and native RTF", parts("Hello", html_of("<p>Hi</p>"), kNativeRtf),
       kNothing.with_text("Hello").with_html("<p>Hi</p>").with_rtf_kind(RtfKind::Native)},
      {"only native RTF", parts({}, {}, kNativeRtf),
       kNothing.with_text("Native body", kFromNative)
           .with_rtf_kind(RtfKind::Native, kNativeRtf)
           .with_notes({kConvertedNote, kKeptFormatting})},
      {"only native RTF with picture and object", parts({}, {}, kNativeRtfWithPicture),
       kNothing.with_text("Native body", kFromNative)
           .with_rtf_kind(RtfKind::Native, kNativeRtfWithPicture)
           .with_notes({kConvertedNote, kKeptPictures, kKeptObjects, kKeptFormatting})},
      {"PR_BODY and native RTF", parts("Hello", {}, kNativeRtfWithPicture),
       kNothing.with_text("Hello", kPrBody)
           .with_rtf_kind(RtfKind::Native, kNativeRtfWithPicture)
           .with_notes({kKeptPictures, kKeptObjects})},
      {"PR_BODY and plain native RTF", parts("Hello", {}, kNativeRtf),
       kNothing.with_text("Hello").with_rtf_kind(RtfKind::Native, kNativeRtf)},
      {"native RTF and markup-free PR_HTML", parts({}, html_of("just text"), kNativeRtf),
       kNothing.with_text("Native body", kFromNative)
           .with_rtf_kind(RtfKind::Native, kNativeRtf)
           .with_notes({kConvertedNote, kKeptFormatting})},
      {"native RTF and PR_HTML with markup", parts({}, html_of("<b>x</b>"), kNativeRtf),
       kNothing.with_html("<b>x</b>").with_rtf_kind(RtfKind::Native)},
      {"PR_BODY, markup-free PR_HTML and native RTF", parts("Hello", html_of("plain"), kNativeRtf),
       kNothing.with_text("Hello").with_rtf_kind(RtfKind::Native)},
      {"HTML-encapsulating RTF alone", parts({}, {}, kHtmlRtf),
       kNothing.with_html("<p>Hi</p>", kFromHtmlRtf)
           .with_rtf_kind(RtfKind::EncapsulatedHtml)
           .with_notes({kHtmlFromRtfNote})},
      {"HTML-encapsulating RTF with a picture", parts({}, {}, kHtmlRtfWithPicture),
       kNothing.with_html("<p>Hi</p>", kFromHtmlRtf)
           .with_rtf_kind(RtfKind::EncapsulatedHtml)
           .with_notes({kHtmlFromRtfNote}, {picture_warning})},
      {"HTML-encapsulating RTF and PR_BODY", parts("Hello", {}, kHtmlRtf),
       kNothing.with_text("Hello")
           .with_html("<p>Hi</p>", kFromHtmlRtf)
           .with_rtf_kind(RtfKind::EncapsulatedHtml)
           .with_notes({kHtmlFromRtfNote})},
      {"HTML-encapsulating RTF loses to PR_HTML", parts({}, html_of("<i>stored</i>"), kHtmlRtfWithPicture),
       kNothing.with_html("<i>stored</i>", kPrHtml).with_rtf_kind(RtfKind::EncapsulatedHtml)},
      {"HTML-encapsulating RTF and markup-free PR_HTML", parts({}, html_of("plain"), kHtmlRtf),
       kNothing.with_html("<p>Hi</p>", kFromHtmlRtf)
           .with_rtf_kind(RtfKind::EncapsulatedHtml)
           .with_notes({kHtmlFromRtfNote})},
      {"text-encapsulating RTF alone", parts({}, {}, kTextRtf),
       kNothing.with_text("Plain", kFromTextRtf)
           .with_rtf_kind(RtfKind::EncapsulatedText)
           .with_notes({kTextFromRtfNote})},
      {"text-encapsulating RTF loses to PR_BODY", parts("Hello", {}, kTextRtf),
       kNothing.with_text("Hello").with_rtf_kind(RtfKind::EncapsulatedText)},
      {"text-encapsulating RTF beats markup-free PR_HTML", parts({}, html_of("plain"), kTextRtf),
       kNothing.with_text("Plain", kFromTextRtf)
           .with_rtf_kind(RtfKind::EncapsulatedText)
           .with_notes({kTextFromRtfNote})},
      {"text-encapsulating RTF with PR_HTML", parts({}, html_of("<p>x</p>"), kTextRtf),
       kNothing.with_text("Plain", kFromTextRtf)
           .with_html("<p>x</p>")
           .with_rtf_kind(RtfKind::EncapsulatedText)
           .with_notes({kTextFromRtfNote})},
      {"markup-free PR_HTML only", parts({}, html_of("no tags here"), {}),
       kNothing.with_text("no tags here", kFromHtmlText).with_notes({kNoMarkupNote})},
      {"markup-free PR_HTML and PR_BODY", parts("Hello", html_of("no tags"), {}), kNothing.with_text("Hello")},
  };
  for (const auto& c : cases) {
    // Names the case in each failure message, since all the checks run from the same lines of
    // expect_selection.
    SCOPED_TRACE(c.name);
    expect_selection(select_body(c.input), c.expected);
  }
}

TEST(SelectBody, CharsetOfStoredHtml) {
  // The byte 0xE9 would have to be followed by continuation bytes in UTF-8. Here '<' follows, so
  // the array is not valid UTF-8, which the fallback cases need.
  const Bytes latin1 = {'<', 'p', '>', 'c', 'a', 'f', 0xE9, '<', '/', 'p', '>'};
  // A known code page decides the charset. If it is missing or unknown, bytes that are valid UTF-8
  // are declared UTF-8 without comment, and others windows-1252 with a warning. The value 70000
  // must appear whole in that warning: cut to 16 bits it would read 4464.
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<std::uint32_t> code_page;
    std::string_view charset;
    Texts warnings;
  } cases[] = {
      {"UTF-8 code page", bytes_of("<p>x</p>"), 65001, "UTF-8", {}},
      {"windows-1252 code page", latin1, 1252, "windows-1252", {}},
      {"UTF-16LE code page", bytes_of("<\0p\0>\0"), 1200, "UTF-16LE", {}},
      {"US-ASCII code page", latin1, 20127, "windows-1252", {}},
      {"Shift_JIS code page", latin1, 932, "Shift_JIS", {}},
      {"no code page, valid UTF-8", bytes_of("<p>caf\xc3\xa9</p>"), std::nullopt, "UTF-8", {}},
      {"unknown code page, valid UTF-8", bytes_of("<p>x</p>"), 12345, "UTF-8", {}},
      {"no code page, not UTF-8",
       latin1,
       std::nullopt,
       "windows-1252",
       {"HTML body code page None unknown; declared as windows-1252"}},
      {"unknown code page, not UTF-8",
       latin1,
       12345,
       "windows-1252",
       {"HTML body code page 12345 unknown; declared as windows-1252"}},
      {"code page beyond 16 bits",
       latin1,
       70000,
       "windows-1252",
       {"HTML body code page 70000 unknown; declared as windows-1252"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyParts input;
    input.html = HtmlBytes{c.bytes, c.code_page};
    const auto chosen = select_body(input);
    ASSERT_TRUE(chosen.html.has_value());
    EXPECT_EQ(*chosen.html, c.bytes);  // passed on undecoded
    // The charset is only a label for whoever reads the HTML later, so it has to fit bytes that
    // are themselves left unchanged.
    EXPECT_EQ(chosen.html_charset, c.charset);
    EXPECT_EQ(chosen.warnings, c.warnings);
  }
}

// HTML without markup becomes text, so unlike stored HTML it has to be decoded here, and the
// result is UTF-8.
TEST(SelectBody, MarkupFreeHtmlIsDecodedByCodePageAndMark) {
  // A byte order mark comes before the code page: FF FE makes the rest UTF-16LE although 1252 is
  // declared, and the mark itself is not part of the text. Without a mark, code page 1251 turns E0
  // E1 into two Cyrillic letters, and a missing or unknown code page means UTF-8.
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<std::uint32_t> code_page;
    std::string_view text;
  } cases[] = {
      {"UTF-8 without code page", bytes_of("caf\xc3\xa9"), std::nullopt, "caf\u00e9"},
      {"code page 1251", {0xE0, 0xE1}, 1251, "\u0430\u0431"},
      {"unknown code page reads as UTF-8", bytes_of("caf\xc3\xa9"), 12345, "caf\u00e9"},
      {"UTF-16LE mark overrides the code page", {0xFF, 0xFE, 'h', 0, 'i', 0}, 1252, "hi"},
      {"UTF-8 mark is removed", {0xEF, 0xBB, 0xBF, 'o', 'k'}, 1252, "ok"},
      {"malformed bytes become U+FFFD", {'a', 0xFF, 'b'}, std::nullopt, "a\ufffdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyParts input;
    input.html = HtmlBytes{c.bytes, c.code_page};
    const auto chosen = select_body(input);
    // The body moves from HTML to text as a whole; it is not offered in both forms.
    EXPECT_FALSE(chosen.html.has_value());
    EXPECT_EQ(chosen.text, c.text);
    EXPECT_EQ(chosen.text_origin, TextOrigin::PrHtmlWithoutMarkup);
    EXPECT_EQ(chosen.conversions, Texts{kNoMarkupNote});
  }
}

TEST(SelectBody, DeclaredSizeMismatchWarnsButTheRtfIsUsed) {
  // The opening brace, "\rtf1" and its space make 7 bytes, then come 92 letters and the closing
  // brace, 100 in all. The ASSERT below guards this sum, as the declared sizes in the cases are
  // counted from it.
  const std::string hundred = "{\\rtf1 " + std::string(92, 'x') + "}";
  ASSERT_EQ(hundred.size(), 100u);
  const std::string mismatch_101 =
      "compressed RTF produced 100 bytes but its header declares 101; the RTF body may be incomplete";
  // A stored stream may declare exactly 12 bytes more than it holds, 112 for 100, without a
  // warning. One more or 13 more does warn, so this is a single accepted value and not a margin. A
  // compressed stream gets no such allowance: 112 warns there.
  const struct {
    const char* name;
    Bytes stream;
    Texts warnings;
  } cases[] = {
      {"stored, declared as its length", store_mela(hundred, 100), {}},
      {"stored, declared 12 more", store_mela(hundred, 112), {}},
      {"stored, declared one more", store_mela(hundred, 101), {mismatch_101}},
      {"stored, declared 13 more",
       store_mela(hundred, 113),
       {"compressed RTF produced 100 bytes but its header declares 113; the RTF body may be incomplete"}},
      {"compressed, declared 12 more",
       compress_lzfu(hundred, 112),
       {"compressed RTF produced 100 bytes but its header declares 112; the RTF body may be incomplete"}},
      {"compressed, declared one more", compress_lzfu(hundred, 101), {mismatch_101}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyParts input;
    input.rtf_compressed = c.stream;
    input.has_rtf = true;
    const auto chosen = select_body(input);
    EXPECT_EQ(chosen.warnings, c.warnings);
    // The mismatch changes nothing in the result: all 92 letters arrive, while the braces and the
    // control word with its space are not text.
    EXPECT_EQ(chosen.text, std::string(92, 'x'));
    EXPECT_EQ(chosen.rtf_kind, RtfKind::Native);
    // As the only body, the native RTF is kept, in its full decompressed length of 100 bytes and
    // not the length that the header declares.
    ASSERT_TRUE(chosen.rtf.has_value());
    EXPECT_EQ(chosen.rtf->size(), 100u);
  }
}

TEST(SelectBody, UndecodableRtfIsIgnoredWithAWarning) {
  Bytes bad_crc = compress_lzfu(kNativeRtf);
  // Bytes 12 to 15 of the 16-byte header hold the CRC. Flipping one bit there leaves the
  // compressed data intact, so the checksum comparison is the only thing that can fail.
  bad_crc[12] ^= 0x01;
  const struct {
    // `reason` is the start of the decompressor's message; more text may follow it.
    const char* name;
    Bytes stream;
    std::string_view reason;
  } cases[] = {
      {"CRC mismatch", bad_crc, "compressed RTF CRC mismatch"},
      {"too short", Bytes{1, 2, 3}, "compressed RTF is 3 bytes, shorter than its 16-byte header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyParts input;
    input.body = "Hello";
    input.html = html_of("plain");
    input.rtf_compressed = c.stream;
    input.has_rtf = true;
    const auto chosen = select_body(input);
    EXPECT_EQ(chosen.text, "Hello");
    // Not even the kind is reported, because it can only be known from the decompressed text. The
    // selection looks as if no RTF were stored, except for the warning.
    EXPECT_FALSE(chosen.rtf_kind.has_value());
    EXPECT_FALSE(chosen.rtf.has_value());
    // PR_BODY supplies the text as it stands, so there is no conversion to note.
    EXPECT_TRUE(chosen.conversions.empty());
    ASSERT_EQ(chosen.warnings.size(), 1u);
    EXPECT_TRUE(
        chosen.warnings[0].starts_with(std::string("RTF body could not be decompressed: ") + std::string(c.reason)))
        << chosen.warnings[0];
  }
  // Without any other body, a broken RTF leaves the item without one.
  BodyParts only_rtf;
  // The CRC case again without PR_BODY or PR_HTML: no text is salvaged from a stream that failed
  // its check, even though its data could still be unpacked.
  only_rtf.rtf_compressed = bad_crc;
  only_rtf.has_rtf = true;
  const auto chosen = select_body(only_rtf);
  EXPECT_FALSE(chosen.text.has_value());
  EXPECT_FALSE(chosen.html.has_value());
}

// Fixes the exact names. expect_selection compares origins through to_string, so two origins
// sharing one name would make its checks pass wrongly; this test rules that out.
TEST(SelectBody, OriginNames) {
  EXPECT_EQ(to_string(TextOrigin::PrBody), "PrBody");
  EXPECT_EQ(to_string(TextOrigin::RtfEncapsulatedText), "RtfEncapsulatedText");
  EXPECT_EQ(to_string(TextOrigin::RtfConvertedToText), "RtfConvertedToText");
  EXPECT_EQ(to_string(TextOrigin::PrHtmlWithoutMarkup), "PrHtmlWithoutMarkup");
  EXPECT_EQ(to_string(HtmlOrigin::PrHtml), "PrHtml");
  EXPECT_EQ(to_string(HtmlOrigin::RtfEncapsulatedHtml), "RtfEncapsulatedHtml");
}

}  // namespace
}  // namespace archive
