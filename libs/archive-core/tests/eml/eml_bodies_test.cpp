// eml_bodies_test.cpp - body parts, their transfer encodings and the shapes of the part tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "archive/export/eml/build_eml_tree.hpp"
#include "eml_test_support.hpp"
#include "pst_writer/lzfu_compressor.hpp"

namespace archive {
namespace {

using eml_testing::build;
using eml_testing::BuiltEml;
using eml_testing::bytes_of;
using eml_testing::describe;
using eml_testing::file_attachment;
using eml_testing::find_part;
using eml_testing::MemoryStreamer;
using eml_testing::part_headers;
using eml_testing::simple_item;
using ::testing::HasSubstr;

// The result refers into the part tree, so the BuiltEml that owns the tree must outlive it. A part
// of another kind makes std::get throw, which fails the test.
const part_body::Leaf& leaf_of(const MimePart* part) {
  EXPECT_NE(part, nullptr);
  return std::get<part_body::Leaf>(part->body);
}

// Copies the bytes a leaf holds in memory. Content that is not held gives an empty string, so an
// empty result alone does not prove that the part is empty.
std::string content_of(const part_body::Leaf& leaf) {
  const auto bytes = held_bytes(leaf.content);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
}

// The default code page 65001 is UTF-8. Tests of other charsets pass their own.
HtmlBytes html(std::string_view text, std::uint32_t code_page = 65001) { return HtmlBytes{bytes_of(text), code_page}; }

// A text body goes out as 7bit only if each byte is plain ASCII other than NUL and no line is too
// long. Anything else becomes quoted-printable.
TEST(EmlBodies, TextEncodingDependsOnBytesAndLineLengths) {
  struct Case {
    std::string body;
    TransferEncoding expected;
  } cases[] = {
      {"short ascii lines\r\nsecond\r\n", TransferEncoding::SevenBit},
      {std::string(997, 'a') + "\r\nend", TransferEncoding::SevenBit},
      {std::string(998, 'a') + "\r\nend", TransferEncoding::QuotedPrintable},
      {std::string(998, 'a'), TransferEncoding::SevenBit},
      {std::string(999, 'a'), TransferEncoding::QuotedPrintable},
      {std::string("nul\0here", 8), TransferEncoding::QuotedPrintable},
      {"caf\xC3\xA9", TransferEncoding::QuotedPrintable},
      // A NUL or 8-bit byte anywhere in a longer text, on either side of 8- and 16-byte steps.
      {std::string(15, 'a') + '\x80' + std::string(20, 'b'), TransferEncoding::QuotedPrintable},
      {std::string(16, 'a') + '\xFF', TransferEncoding::QuotedPrintable},
      {std::string(33, 'a') + std::string(1, '\0') + "tail", TransferEncoding::QuotedPrintable},
      {std::string(47, 'a') + '\xE9', TransferEncoding::QuotedPrintable},
      {std::string(48, 'a') + "\r\n" + std::string(30, '~'), TransferEncoding::SevenBit},
  };
  // The length cases come in pairs around the limit. A line ended by CRLF may hold 997 characters
  // and turns quoted-printable at 998, while a last line without an end may hold 998 and turns at
  // 999.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 20));
    MessageRecord item = simple_item();
    item.bodies.body = c.body;
    const BuiltEml built = build(item);
    EXPECT_EQ(std::get<part_body::Leaf>(built.message.root.body).encoding, c.expected);
    EXPECT_EQ(built.report.body_origin, "text:PrBody");
  }
}

// A lone LF and a lone CR each become CRLF, and the pair already there must not be doubled, so the
// 15 input bytes become 17.
TEST(EmlBodies, LoneLineEndsBecomeCrlf) {
  MessageRecord item = simple_item();
  item.bodies.body = "one\ntwo\rthree\r\n";
  const BuiltEml built = build(item);
  const auto& leaf = std::get<part_body::Leaf>(built.message.root.body);
  EXPECT_EQ(leaf.headers, "Content-Type: text/plain; charset=utf-8\r\n");
  EXPECT_EQ(content_of(leaf), "one\r\ntwo\r\nthree\r\n");
}

// The charset name comes from the code page stored with the HTML: 1252 gives windows-1252, in
// which the byte E9 is an accented e.
TEST(EmlBodies, HtmlCarriesItsCharset) {
  MessageRecord item = simple_item();
  item.bodies.body.reset();
  item.bodies.html = html("<p>caf\xE9</p>", 1252);
  const BuiltEml built = build(item);
  EXPECT_EQ(part_headers(built.message.root), "Content-Type: text/html; charset=windows-1252\r\n");
  EXPECT_EQ(built.report.body_origin, "html:PrHtml");
}

// The HTML has to be decoded before it is searched, because in UTF-16 a zero byte follows each
// ASCII character and a byte search for "cid:" would find nothing.
TEST(EmlBodies, Utf16HtmlIsWrittenAsUtf8AndItsCidReferencesAreFound) {
  const std::u16string source = u"<p>caf\u00E9</p>\n<img src=\"cid:Image1@X\">\n";
  std::vector<std::uint8_t> utf16le;
  // Writes each unit with its low byte first, to match code page 1200, which is little-endian
  // UTF-16. The accented e, 0x00E9, becomes E9 00.
  for (char16_t unit : source) {
    utf16le.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    utf16le.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  MessageRecord item = simple_item();
  item.bodies.body.reset();
  item.bodies.html = HtmlBytes{utf16le, 1200};
  Attachment image = file_attachment(0, "image.png", bytes_of("PNG"));
  // Brackets and letter case differ from the reference in the HTML, and the two must still match.
  image.content_id = "<image1@x>";
  item.attachments.push_back(image);

  const BuiltEml built = build(item);
  EXPECT_EQ(describe(built.message.root), "related(text/html,image/png)");
  const part_body::Leaf& leaf = leaf_of(find_part(built.message.root, "text/html"));
  // The charset has to name the encoding that was written and not the stored one, or readers would
  // decode the UTF-8 bytes wrongly.
  EXPECT_EQ(leaf.headers, "Content-Type: text/html; charset=utf-8\r\n");
  // The accented e is now the two bytes C3 A9 and the line feeds are CRLF, but the reference keeps
  // its original spelling.
  EXPECT_EQ(content_of(leaf), "<p>caf\xC3\xA9</p>\r\n<img src=\"cid:Image1@X\">\r\n");
  EXPECT_TRUE(built.report.attachments.at(0).inline_referenced);
}

// The layers nest in a fixed order: related binds the HTML to its images, alternative holds the
// text and that group, and mixed adds the other files. A layer appears only when there is
// something for it to hold.
TEST(EmlBodies, ShapesFollowTheBodiesAndAttachments) {
  struct Case {
    const char* title;
    bool text;
    bool html;
    bool referenced_image;
    bool other_file;
    const char* shape;
  } cases[] = {
      {"text only", true, false, false, false, "text/plain"},
      {"html only", false, true, false, false, "text/html"},
      {"html with inline image", false, true, true, false, "related(text/html,image/png)"},
      {"text and html", true, true, false, false, "alternative(text/plain,text/html)"},
      {"text, html, inline image", true, true, true, false, "alternative(text/plain,related(text/html,image/png))"},
      {"everything", true, true, true, true,
       "mixed(alternative(text/plain,related(text/html,image/png)),application/pdf)"},
      {"text and a file", true, false, false, true, "mixed(text/plain,application/pdf)"},
      {"image without html", true, false, true, false, "mixed(text/plain,image/png)"},
      {"no body, a file", false, false, false, true, "mixed(application/pdf)"},
      {"nothing", false, false, false, false, "text/plain"},
  };
  // Two cases stand out. A single file without a body still gets a mixed wrapper, and a message
  // with nothing at all becomes an empty text part.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MessageRecord item = simple_item();
    if (!c.text) item.bodies.body.reset();
    // The HTML refers to the image even in cases that attach none, so a reference without a match
    // must not create a related part.
    if (c.html) item.bodies.html = html("<p>x</p><img src=\"cid:img@1\">");
    // Without HTML there is nothing to refer to the image, so its content id alone leaves it an
    // ordinary attachment in mixed.
    if (c.referenced_image) {
      Attachment image = file_attachment(0, "image.png", bytes_of("PNG"));
      image.content_id = "img@1";
      item.attachments.push_back(image);
    }
    if (c.other_file) item.attachments.push_back(file_attachment(1, "report.pdf", bytes_of("%PDF")));
    const BuiltEml built = build(item);
    EXPECT_EQ(describe(built.message.root), c.shape);
    if (!c.text && !c.html) {
      EXPECT_EQ(built.report.body_origin, "none");
    }
  }
}

// A message needs some part as its root, so a missing body gives an empty text part, while the
// origin "none" keeps the fact that the source had no body.
TEST(EmlBodies, EmptyMessageIsAnEmptyTextPart) {
  MessageRecord item = simple_item();
  item.bodies.body.reset();
  const BuiltEml built = build(item);
  const auto& leaf = std::get<part_body::Leaf>(built.message.root.body);
  EXPECT_EQ(content_of(leaf), "");
  EXPECT_EQ(leaf.encoding, TransferEncoding::SevenBit);
  EXPECT_EQ(built.report.body_origin, "none");
}

// The plain text is derived from the RTF and placed first, because in multipart/alternative the
// last part is the preferred and most faithful one.
TEST(EmlBodies, NativeRtfIsTheLastAlternative) {
  MessageRecord item = simple_item();
  item.bodies.body.reset();
  item.bodies.rtf_compressed = quillmere_test::store_mela("{\\rtf1\\ansi hello \\b bold\\b0 \\par}");
  item.bodies.has_rtf = true;
  const BuiltEml built = build(item);
  EXPECT_EQ(describe(built.message.root), "alternative(text/plain,text/rtf)");
  // The origin names both parts in order and tells the converted text from the RTF kept as it was.
  EXPECT_EQ(built.report.body_origin, "text:RtfConvertedToText+rtf:Original");
}

// The body origin describes the outer item only. The attached message has an HTML body, which
// shows in the tree but must not change the reported origin.
TEST(EmlBodies, AttachedMessageBodiesLeaveTheBodyOriginAlone) {
  MessageRecord item = simple_item();
  MessageRecord inner = simple_item();
  inner.bodies.body.reset();
  inner.bodies.html = html("<p>inner</p>");
  Attachment attached;
  attached.index = 0;
  attached.method = AttachMethod::from_stored(5);
  attached.content = content::EmbeddedMessage{Boxed<MessageRecord>(inner)};
  item.attachments.push_back(std::move(attached));
  const BuiltEml built = build(item);
  EXPECT_EQ(describe(built.message.root), "mixed(text/plain,message/rfc822[text/html])");
  EXPECT_EQ(built.report.body_origin, "text:PrBody");
}

}  // namespace
}  // namespace archive
