// eml_attachments_test.cpp - attachment parts and records: file, OLE, message/* data, attached
// messages, links, unsupported and unreadable attachments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "archive/export/eml/build_eml_tree.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/io/vector_sink.hpp"
#include "archive/mime/header_folding.hpp"
#include "eml_test_support.hpp"

namespace archive {
namespace {

using eml_testing::build;
using eml_testing::BuiltEml;
using eml_testing::bytes_of;
using eml_testing::describe;
using eml_testing::file_attachment;
using eml_testing::find_part;
using eml_testing::MemoryStreamer;
using eml_testing::node_attachment;
using eml_testing::part_headers;
using eml_testing::sha256_of;
using eml_testing::simple_item;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds an attachment with stored method 5 whose content is a whole message. The message is taken
// by value and moved into the box, so callers can nest one level inside another without keeping a
// copy. Without a name, display_name_property stays absent. The content id is left unset too, and
// a test that needs one sets it on the result.
Attachment embedded(std::uint64_t index, MessageRecord message, std::optional<std::string> name = std::nullopt) {
  Attachment attachment;
  attachment.index = index;
  attachment.method = AttachMethod::from_stored(5);
  attachment.display_name_property = std::move(name);
  attachment.content = content::EmbeddedMessage{Boxed<MessageRecord>(std::move(message))};
  return attachment;
}

// Mixes attachments held in memory with one held in an archive node, and named ones with unnamed
// ones. It then checks that the report and the part tree describe the same four attachments in the
// same order.
TEST(EmlAttachments, FileRecordsAndParts) {
  MessageRecord item = simple_item(0x2044);
  item.attachments.push_back(file_attachment(3, "report.pdf", bytes_of("%PDF-1.4")));
  item.attachments.push_back(file_attachment(4, std::nullopt, bytes_of("anonymous")));
  // No bytes are registered in the streamer for node 0x100, so the 5000 expected below can come
  // only from the size given here.
  item.attachments.push_back(node_attachment(5, "big.bin", 0x100, 5000));
  item.attachments.push_back(file_attachment(6, "", bytes_of("empty name")));
  MemoryStreamer streamer;
  const BuiltEml built = build(item, streamer);
  EXPECT_TRUE(streamer.requested.empty());  // ordinary data stays in the archive until written

  ASSERT_EQ(built.report.attachments.size(), 4u);
  const AttachmentRecord& pdf = built.report.attachments[0];
  // The path holds the attachment's own index, 3, not its position 0 in the list. The 8 bytes are
  // the length of "%PDF-1.4". Fields left out of this initialiser must equal their defaults, so
  // the build step has not yet recorded a hash for ordinary data.
  EXPECT_EQ(pdf, (AttachmentRecord{.item = 0x2044,
                                   .path = {3},
                                   .name = "report.pdf",
                                   .method = 1,
                                   .outcome = AttachmentOutcome::Exact,
                                   .detail = std::nullopt,
                                   .bytes = 8}));
  EXPECT_EQ(built.report.attachments[1].detail, "source attachment has no file name");
  EXPECT_EQ(built.report.attachments[2].bytes, 5000u);
  // An empty name counts as no name: the record drops it rather than keeping "", and the detail is
  // the same as for the attachment with no name at all.
  EXPECT_FALSE(built.report.attachments[3].name.has_value());
  EXPECT_EQ(built.report.attachments[3].detail, "source attachment has no file name");

  const auto& mixed = std::get<part_body::Multipart>(built.message.root.body);
  // The text body is child 0 and the four attachments follow in list order, so the attachment at
  // position n is child n + 1.
  ASSERT_EQ(mixed.children.size(), 5u);
  const auto& first = std::get<part_body::Leaf>(mixed.children[1].body);
  EXPECT_EQ(first.headers,
            "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
            "Content-Disposition: attachment; filename=\"report.pdf\"\r\n");
  // record_index is a position in report.attachments and links the part to its record. It is 0
  // here although the attachment's own index is 3.
  EXPECT_EQ(first.record_index, 0u);
  EXPECT_EQ(first.encoding, TransferEncoding::Base64);
  EXPECT_EQ(std::get<part_body::Leaf>(mixed.children[2].body).headers,
            "Content-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n");
  const auto& streamed = std::get<part_body::Leaf>(mixed.children[3].body);
  // The leaf refers to the data by kind, node and size and holds none of the bytes, which is how a
  // large file can go through the build step unread.
  EXPECT_EQ(std::get<leaf_content::Stream>(streamed.content).data,
            (AttachmentDataRef{AttachmentDataKind::FileData, 0x100, 5000}));
  EXPECT_EQ(streamed.record_index, 2u);
  EXPECT_EQ(std::get<part_body::Leaf>(mixed.children[4].body).headers,
            "Content-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n");
}

// A usable tag is trimmed, lowered and taken as the part's type. A malformed one is passed over
// and the type comes from the name doc.pdf, which is why each refused case expects
// application/pdf.
TEST(EmlAttachments, MimeTagsAreCheckedAndLowered) {
  struct Case {
    std::string tag;
    std::string type;
    bool noted;
  } cases[] = {
      {"IMAGE/PNG", "image/png", false},
      {"  text/x-c++src  ", "text/x-c++src", false},
      {"imagepng", "application/pdf", true},
      {"/png", "application/pdf", true},
      {"image/", "application/pdf", true},
      {"image/p ng", "application/pdf", true},
      {"image/" + std::string(127, 'x'), "image/" + std::string(127, 'x'), false},
      {"image/" + std::string(128, 'x'), "application/pdf", true},
  };
  // The last two cases mark the length limit: a subtype of 127 characters is kept, and one of 128
  // sends the choice back to the file name. An empty half on either side of the slash, no slash,
  // or a space inside the subtype has the same effect.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Each case gets a fresh item, so the note count below belongs to one tag alone.
    MessageRecord item = simple_item();
    Attachment attachment = file_attachment(0, "doc.pdf", bytes_of("x"));
    attachment.mime_tag = c.tag;
    item.attachments.push_back(attachment);
    const BuiltEml built = build(item);
    EXPECT_NE(find_part(built.message.root, c.type), nullptr) << describe(built.message.root);
    // Only a refused tag leaves a note. Trimming spaces and lowering case are silent, as the first
    // two cases show.
    if (c.noted) {
      ASSERT_EQ(built.report.notes.size(), 1u);
      EXPECT_THAT(built.report.notes[0], HasSubstr("is not valid; type chosen from the file name"));
    } else {
      EXPECT_TRUE(built.report.notes.empty());
    }
  }
}

// One content id passes through two separate decisions: whether the HTML refers to it, which makes
// the image inline, and whether it can be written as a header line. An id that cannot be written
// costs the part its Content-ID line and nothing else.
TEST(EmlAttachments, ContentIdsDecideInlineAndAreCheckedBeforeWriting) {
  struct Case {
    std::string content_id;
    std::optional<std::string> line;  // absent: BAD_CONTENT_ID
    // The id as the notice reports it, with the angle brackets removed: "<a b>" is reported as "a
    // b", and "<>" as an empty value.
    std::string noticed_value;
    bool inline_part;
  } cases[] = {
      {"IMG@1", "Content-ID: <IMG@1>\r\n", "", true},
      {"<<img@1>>", "Content-ID: <img@1>\r\n", "", true},
      {" <other@1> ", "Content-ID: <other@1>\r\n", "", false},
      {"<>", std::nullopt, "", false},
      {"<a b>", std::nullopt, "a b", false},
      {std::string("<a\0b>", 5), std::nullopt, std::string("a\0b", 3), false},
      {"<a\x01"
       "b>",
       std::nullopt,
       "a\x01"
       "b",
       false},
      {"<caf\xC3\xA9>", std::nullopt, "caf\xC3\xA9", false},
      {"<" + std::string(kMaxPlainWord - 2, 'c') + ">", "Content-ID: <" + std::string(kMaxPlainWord - 2, 'c') + ">\r\n",
       "", false},
      {"<" + std::string(kMaxPlainWord - 1, 'c') + ">", std::nullopt, std::string(kMaxPlainWord - 1, 'c'), false},
  };
  // The length limit counts the brackets. With kMaxPlainWord - 2 characters the bracketed id is
  // exactly kMaxPlainWord long and is written; one character more and it is refused. The case with
  // a NUL is built with an explicit length of 5, because a plain literal would end at the NUL.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_id);
    MessageRecord item = simple_item();
    // The only reference is to img@1. "IMG@1" and "<<img@1>>" both match it, so the comparison
    // ignores case and surrounding brackets, while other@1 is valid but unreferenced and stays an
    // ordinary attachment.
    item.bodies.html = HtmlBytes{bytes_of("<img src=\"cid:img@1\">"), 65001};
    Attachment image = file_attachment(0, "i.png", bytes_of("PNG"));
    image.content_id = c.content_id;
    item.attachments.push_back(image);
    const BuiltEml built = build(item);
    const MimePart* part = find_part(built.message.root, "image/png");
    ASSERT_NE(part, nullptr);
    const std::string_view headers = part_headers(*part);
    if (c.line) {
      EXPECT_THAT(std::string(headers), HasSubstr(*c.line));
      EXPECT_TRUE(built.report.notices.empty());
    } else {
      EXPECT_THAT(std::string(headers), Not(HasSubstr("Content-ID")));
      // Comparing the whole list also proves that a refused id raises exactly one notice.
      EXPECT_EQ(built.report.notices, std::vector{bad_content_id_notice(c.noticed_value)});
    }
    EXPECT_EQ(built.report.attachments[0].inline_referenced, c.inline_part);
    // The record keeps the id exactly as stored, with its brackets, spaces and control bytes, even
    // where the header line is cleaned up or left out.
    EXPECT_EQ(built.report.attachments[0].content_id, c.content_id);
    EXPECT_THAT(std::string(headers),
                HasSubstr(c.inline_part ? "Content-Disposition: inline" : "Content-Disposition: attachment"));
    // A referenced image moves next to the HTML inside related, where a mail reader resolves cid
    // links. Otherwise it sits beside the bodies in the outer mixed part.
    EXPECT_EQ(describe(built.message.root), c.inline_part ? "alternative(text/plain,related(text/html,image/png))"
                                                          : "mixed(alternative(text/plain,text/html),image/png)");
  }
}

// A location with 8-bit bytes is left out of the headers without any notice, unlike a refused
// content id, and the attachment is still written.
TEST(EmlAttachments, ContentLocationOnlyWhenAscii) {
  MessageRecord item = simple_item();
  Attachment a = file_attachment(0, "a.txt", bytes_of("a"));
  a.content_location = "http://example.com/a.txt";
  Attachment b = file_attachment(1, "b.txt", bytes_of("b"));
  b.content_location = "http://example.com/\xC3\xA9.txt";
  item.attachments = {a, b};
  const BuiltEml built = build(item);
  const auto& mixed = std::get<part_body::Multipart>(built.message.root.body);
  EXPECT_THAT(std::string(part_headers(mixed.children[1])),
              HasSubstr("Content-Location: http://example.com/a.txt\r\n"));
  EXPECT_THAT(std::string(part_headers(mixed.children[2])), Not(HasSubstr("Content-Location")));
  EXPECT_TRUE(built.report.notices.empty());
}

// The object has everything that would make a file inline, a matching content id and an image tag,
// yet it must stay in mixed with the attachment disposition and a generic type. Its bytes are an
// OLE object, not the PNG that the tag claims.
TEST(EmlAttachments, OleObjectsStayAttachedEvenWhenReferenced) {
  MessageRecord item = simple_item();
  item.bodies.html = HtmlBytes{bytes_of("<img src=\"cid:ole@1\">"), 65001};
  Attachment ole;
  ole.index = 0;
  ole.method = AttachMethod::from_stored(6);
  // The object is known only by its node and size. The build succeeds without a streamer holding
  // that node, so its data is not needed yet.
  ole.content = content::OleObject{NodeData{0x80}, 1234};
  ole.content_id = "ole@1";
  ole.mime_tag = "image/png";
  item.attachments.push_back(ole);
  const BuiltEml built = build(item);
  EXPECT_EQ(describe(built.message.root), "mixed(alternative(text/plain,text/html),application/octet-stream)");
  const auto& mixed = std::get<part_body::Multipart>(built.message.root.body);
  EXPECT_THAT(std::string(part_headers(mixed.children[1])), HasSubstr("Content-Disposition: attachment\r\n"));
  // The kind travels with the data reference, so OLE data stays distinct from FileData when the
  // part is written.
  EXPECT_EQ(std::get<leaf_content::Stream>(std::get<part_body::Leaf>(mixed.children[1].body).content).data.kind,
            AttachmentDataKind::OleObject);
  const AttachmentRecord& record = built.report.attachments.at(0);
  // The record still says that the HTML refers to the object, although the part is not inline. The
  // flag reports the reference and not where the part was placed.
  EXPECT_TRUE(record.inline_referenced);
  EXPECT_EQ(record.outcome, AttachmentOutcome::PreservedRaw);
  EXPECT_EQ(record.method, 6);
  EXPECT_EQ(record.bytes, 1234u);
}

// Data tagged message/rfc822 can go out as a message part only if it needs no base64. Each case is
// either kept as raw bytes, repaired by fixing line ends, or written as application/octet-stream.
TEST(EmlAttachments, MessageDataIsWrittenAsItStandsWhereItCan) {
  // This is both the input of the first case and the expected output of the second, since turning
  // the bare line feeds into CRLF must give exactly these bytes.
  const std::string clean = "Subject: inner\r\n\r\nbody\r\n";
  struct Case {
    const char* title;
    std::vector<std::uint8_t> bytes;
    std::string shape;
    AttachmentOutcome outcome;
    std::optional<std::string> detail;
    std::optional<std::string> note;
    std::string written;  // the raw part's bytes, when raw
  } cases[] = {
      {"clean", bytes_of(clean), "mixed(text/plain,raw message/rfc822)", AttachmentOutcome::Exact, std::nullopt,
       std::nullopt, clean},
      {"bare line feeds", bytes_of("Subject: inner\n\nbody\n"), "mixed(text/plain,raw message/rfc822)",
       AttachmentOutcome::Converted, "line endings normalised to CRLF",
       "message/rfc822 attachment line endings normalised to CRLF (required for message/* parts)", clean},
      {"nul byte", bytes_of(std::string("Subject: x\r\n\r\n\0\r\n", 17)), "mixed(text/plain,application/octet-stream)",
       AttachmentOutcome::Converted, "declared message/rfc822; written as application/octet-stream",
       "message/rfc822 attachment with binary content written as application/octet-stream (message/* cannot be "
       "base64)",
       ""},
      {"long line", bytes_of("Subject: x\r\n\r\n" + std::string(999, 'a') + "\r\n"),
       "mixed(text/plain,application/octet-stream)", AttachmentOutcome::Converted,
       "declared message/rfc822; written as application/octet-stream",
       "message/rfc822 attachment with binary content written as application/octet-stream (message/* cannot be "
       "base64)",
       ""},
  };
  // The NUL case passes a length of 17 so that the text does not stop at the NUL: 10 characters,
  // two CRLF pairs, the NUL and a last CRLF. The long-line case has 999 characters before its
  // CRLF, over the 998 that mail allows in a line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Both ways of storing the data must give the same tree, record and notes. Message data in a
    // node therefore has to be read while the tree is built, since its content decides the shape.
    for (const bool in_archive : {false, true}) {
      SCOPED_TRACE(in_archive ? "in a data node" : "in memory");
      MessageRecord item = simple_item();
      MemoryStreamer streamer;
      Attachment attachment = in_archive ? node_attachment(0, "inner.eml", 0x300, c.bytes.size())
                                         : file_attachment(0, "inner.eml", c.bytes);
      streamer.nodes[0x300] = {c.bytes, std::nullopt, std::nullopt};
      // The small chunk size keeps a node from being delivered in one piece, so the checks and the
      // hash have to work across chunks.
      streamer.chunk_size = 7;
      attachment.mime_tag = "message/rfc822";
      item.attachments.push_back(attachment);
      const BuiltEml built = build(item, streamer);
      EXPECT_EQ(describe(built.message.root), c.shape);
      const AttachmentRecord& record = built.report.attachments.at(0);
      EXPECT_EQ(record.outcome, c.outcome);
      EXPECT_EQ(record.detail, c.detail);
      // Size and hash describe the stored data, not what is written. In the line feed case 21
      // bytes are stored and recorded, although the raw part holds 24 after three line feeds gain
      // a CR.
      EXPECT_EQ(record.bytes, c.bytes.size());
      EXPECT_EQ(record.sha256, sha256_of(c.bytes));
      EXPECT_EQ(built.report.notes, c.note ? std::vector{*c.note} : std::vector<std::string>{});
      const auto& mixed = std::get<part_body::Multipart>(built.message.root.body);
      if (const auto* raw = std::get_if<part_body::Raw>(&mixed.children[1].body)) {
        EXPECT_EQ(eml_testing::text_of(raw->bytes), c.written);
      } else {
        // The data was already read in full and its hash recorded, so this leaf has no
        // record_index. A leaf for ordinary file data does carry one.
        EXPECT_FALSE(std::get<part_body::Leaf>(mixed.children[1].body).record_index.has_value());
      }
    }
  }
}

// An S/MIME-signed item keeps its whole signed entity as one multipart/signed attachment:
// it is readable only through its own Content-Type and boundary.
TEST(EmlAttachments, MultipartDataStandsAsAWholePartOrAsOpaqueBytes) {
  // The body alone, starting at the first delimiter. Most cases put different header sections in
  // front of it, so what changes the outcome is the header section and not the signed content.
  const std::string signed_body =
      "--sig-1\r\nContent-Type: text/plain\r\n\r\nsigned text\r\n"
      "--sig-1\r\nContent-Type: application/pkcs7-signature; name=smime.p7s\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nMIAGCSqGSIb3DQEHAqCAMIACAQEx\r\n--sig-1--\r\n";
  // These lines stop short of the blank line that ends a header section. Cases that need a
  // complete entity add "\r\n" themselves, and one case stores these lines alone to get a section
  // that never ends.
  const std::string signed_headers =
      "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\";\r\n"
      "\tmicalg=sha-256; boundary=\"sig-1\"\r\n";
  const std::string opaque_note =
      "multipart/signed attachment without its own header section and boundary written as application/octet-stream";
  struct Case {
    const char* title;
    std::string stored;
    std::optional<std::string> headers;  // the whole part's header lines; absent: octet-stream
    AttachmentOutcome outcome;
    std::optional<std::string> detail;
    std::vector<std::string> notes;
  } cases[] = {
      {"own headers",
       signed_headers + "\r\n" + signed_body,
       signed_headers,
       AttachmentOutcome::Exact,
       std::nullopt,
       {}},
      {"stored transfer encoding and a token boundary",
       "MIME-Version: 1.0\r\nContent-Type: Multipart/Signed; BOUNDARY=sig-1; micalg=sha-256\r\n"
       "Content-Transfer-Encoding: 7bit\r\n\r\n" +
           signed_body,
       "MIME-Version: 1.0\r\nContent-Type: Multipart/Signed; BOUNDARY=sig-1; micalg=sha-256\r\n",
       AttachmentOutcome::Exact,
       std::nullopt,
       {}},
      {"bare line feeds",
       "Content-Type: multipart/signed; boundary=sig-1\n\n--sig-1\nContent-Type: text/plain\n\nsigned text\n"
       "--sig-1\nContent-Type: application/pkcs7-signature\n\nMIAGCSqGSIb3DQEHAqCAMIACAQEx\n--sig-1--\n",
       "Content-Type: multipart/signed; boundary=sig-1\r\n",
       AttachmentOutcome::Converted,
       "line endings normalised to CRLF",
       {"multipart/signed attachment line endings normalised to CRLF (required for message/* parts)"}},
      {"body only",
       signed_body,
       std::nullopt,
       AttachmentOutcome::Converted,
       "declared multipart/signed; written as application/octet-stream",
       {opaque_note}},
      {"no boundary",
       "Content-Type: multipart/signed; protocol=x\r\n\r\n" + signed_body,
       std::nullopt,
       AttachmentOutcome::Converted,
       "declared multipart/signed; written as application/octet-stream",
       {opaque_note}},
      {"empty boundary",
       "Content-Type: multipart/signed; boundary=\"\"\r\n\r\n" + signed_body,
       std::nullopt,
       AttachmentOutcome::Converted,
       "declared multipart/signed; written as application/octet-stream",
       {opaque_note}},
      {"not a multipart type",
       "Content-Type: text/plain; boundary=sig-1\r\n\r\n" + signed_body,
       std::nullopt,
       AttachmentOutcome::Converted,
       "declared multipart/signed; written as application/octet-stream",
       {opaque_note}},
      {"header section never ends",
       signed_headers,
       std::nullopt,
       AttachmentOutcome::Converted,
       "declared multipart/signed; written as application/octet-stream",
       {opaque_note}},
      {"a line that is no header",
       "Content-Type: multipart/signed; boundary=sig-1\r\nnot a header\r\n\r\n" + signed_body,
       std::nullopt,
       AttachmentOutcome::Converted,
       "declared multipart/signed; written as application/octet-stream",
       {opaque_note}},
  };
  // To be kept whole, the data needs a header section closed by a blank line, made only of header
  // lines, with a multipart type and a boundary that is not empty. Type and parameter names match
  // in any case, as "Multipart/Signed; BOUNDARY=sig-1" shows. Every case that breaks one of these
  // conditions falls back to opaque bytes and leaves a note.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MessageRecord item = simple_item();
    item.message_class = "IPM.Note.SMIME.MultipartSigned";
    Attachment attachment = file_attachment(0, "smime.p7m", bytes_of(c.stored));
    attachment.mime_tag = "multipart/signed";
    item.attachments.push_back(attachment);
    MemoryStreamer streamer;
    VectorSink sink;
    // This test writes the complete message instead of only building the tree, because a kept
    // multipart proves itself only when a separate parser can read the result.
    const EmlWriteResult written = write_eml(item, streamer, 1, sink);
    ASSERT_TRUE(written.outcome.has_value());
    const AttachmentRecord& record = written.report.attachments.at(0);
    EXPECT_EQ(record.outcome, c.outcome);
    EXPECT_EQ(record.detail, c.detail);
    // As with message data, the size and hash are those of the stored bytes, even when line ends
    // were changed on the way out.
    EXPECT_EQ(record.bytes, c.stored.size());
    EXPECT_EQ(record.sha256, sha256_of(bytes_of(c.stored)));
    EXPECT_EQ(written.report.notes, c.notes);

    const nlohmann::json checked = eml_testing::check_with_python(sink.bytes());
    // A parser error ends the test here, since the lookups below rely on the keys of a successful
    // result.
    ASSERT_FALSE(checked.contains("error")) << checked.dump();
    EXPECT_EQ(checked["defects"], nlohmann::json::array()) << checked.dump();
    EXPECT_EQ(checked["bare_line_ends"], 0);
    const std::string text(sink.text());
    if (c.headers) {
      // The match runs without a gap from the part's own header lines through the transfer
      // encoding and the blank line to the first delimiter. A stored Content-Transfer-Encoding
      // line must therefore be replaced and not repeated, which is why the second case leaves it
      // out of its expected headers.
      EXPECT_THAT(text, HasSubstr(*c.headers + "Content-Transfer-Encoding: 7bit\r\n\r\n--sig-1\r\n"));
      // A kept part uses only its own headers, so the attachment's file name must not be added to
      // them.
      EXPECT_THAT(text, Not(HasSubstr("smime.p7m")));
      // Entry 0 is the outer mixed part that holds the text body and the attachment. Entry 1 is
      // the signed entity, recognised as a real multipart with its original boundary.
      ASSERT_EQ(checked["multiparts"].size(), 2u) << checked.dump();
      EXPECT_EQ(checked["multiparts"][1]["content_type"], "multipart/signed");
      EXPECT_EQ(checked["multiparts"][1]["boundary"], "sig-1");
      EXPECT_EQ(checked["multiparts"][1]["children"],
                nlohmann::json::parse(R"(["text/plain", "application/pkcs7-signature"])"));
    } else {
      EXPECT_THAT(text, HasSubstr("Content-Type: application/octet-stream; name=\"smime.p7m\"\r\n"));
      ASSERT_EQ(checked["multiparts"].size(), 1u) << checked.dump();
      // The attachment follows the text body, so it is the last part.
      const nlohmann::json& opaque = checked["parts"].back();
      EXPECT_EQ(opaque["content_type"], "application/octet-stream");
      // The decoded payload must equal the stored data byte for byte, including any header lines
      // it began with, so nothing is lost when the multipart cannot be kept.
      EXPECT_EQ(opaque["payload_hex"], eml_testing::hex_of(bytes_of(c.stored)));
    }
  }
}

// Covers three ways in which message data cannot be used: a read that fails, a size over the
// limit, and a node that yields more than it declared. The limit is inclusive: 0x4000000 bytes, or
// 64 MB, is still read, and one byte more is not.
TEST(EmlAttachments, MessageDataSizeLimitAndReadFailures) {
  MessageRecord item = simple_item();
  MemoryStreamer streamer;
  // Only the declared size is large. The streamer delivers 12 bytes and then reports a failure, so
  // the limit can be tested without holding 64 MB.
  Attachment at_limit = node_attachment(0, "a.eml", 0x400, 0x4000000);
  at_limit.mime_tag = "message/rfc822";
  Attachment over_limit = node_attachment(1, "b.eml", 0x500, 0x4000001);
  over_limit.mime_tag = "message/rfc822";
  // The node declares 4 bytes but delivers 14, which has to count as a failed read and not be cut
  // to fit.
  Attachment too_long = node_attachment(2, "c.eml", 0x600, 4);
  too_long.mime_tag = "multipart/mixed";
  streamer.nodes[0x400] = {bytes_of("Subject: x\r\n"), std::nullopt, "block 0x400 could not be read"};
  streamer.nodes[0x600] = {bytes_of("more than four"), std::nullopt, std::nullopt};
  item.attachments = {at_limit, over_limit, too_long};
  const BuiltEml built = build(item, streamer);

  ASSERT_EQ(streamer.requested.size(), 2u);  // the one over the limit is never read
  // The two failed attachments get no part at all and exist only in the report. The oversized one
  // keeps its part, because its data can still be streamed as opaque bytes.
  EXPECT_EQ(describe(built.message.root), "mixed(text/plain,application/octet-stream)");
  const auto& records = built.report.attachments;
  EXPECT_EQ(records[0].outcome, AttachmentOutcome::Failed);
  EXPECT_EQ(records[0].detail, "attachment data could not be read: block 0x400 could not be read");
  // The declared size stays in the record even though the read failed.
  EXPECT_EQ(records[0].bytes, 0x4000000u);
  EXPECT_EQ(records[1].outcome, AttachmentOutcome::Converted);
  EXPECT_EQ(records[1].detail, "declared message/rfc822; written as application/octet-stream (too large to inline)");
  EXPECT_EQ(records[1].bytes, 0x4000001u);
  EXPECT_EQ(records[2].outcome, AttachmentOutcome::Failed);
  EXPECT_THAT(*records[2].detail, HasSubstr("longer than the 4 bytes"));
  // Only the change of type leaves a note. The two read failures are told in their records alone.
  EXPECT_EQ(built.report.notes, std::vector<std::string>{
                                    "message/rfc822 attachment larger than 64 MB written as application/octet-stream"});
  const auto& mixed = std::get<part_body::Multipart>(built.message.root.body);
  // This data was not read during the build, so its leaf still links to its record. The value is 1
  // because the failed attachment before it keeps its place in the report.
  EXPECT_EQ(std::get<part_body::Leaf>(mixed.children[1].body).record_index, 1u);
}

// An attached message adds the records of its own attachments before its own record. Anything that
// pairs parts with records must therefore use record_index and not count the outer attachments.
TEST(EmlAttachments, AttachedMessagesNestAndRecordTheirOwnAttachmentsFirst) {
  MessageRecord inner = simple_item(0x2044);  // the model gives attached messages the top-level nid
  inner.attachments.push_back(file_attachment(0, "one.txt", bytes_of("1")));
  inner.attachments.push_back(file_attachment(1, "two.txt", bytes_of("2")));
  MessageRecord item = simple_item(0x2044);
  item.attachments.push_back(file_attachment(0, "first.txt", bytes_of("0")));
  Attachment holder = embedded(7, std::move(inner), "Forwarded");
  holder.content_id = "fwd@1";
  // The HTML refers to the attached message itself, to show that a reference does not move a
  // message into related or make it inline.
  item.bodies.html = HtmlBytes{bytes_of("<img src=\"cid:fwd@1\">"), 65001};
  item.attachments.push_back(std::move(holder));
  const BuiltEml built = build(item);

  ASSERT_EQ(built.report.attachments.size(), 4u);
  using Path = std::vector<std::uint64_t>;
  // A path lists attachment indexes from the outermost message inwards, so {7, 1} is attachment 1
  // inside the message attached as 7.
  EXPECT_EQ(built.report.attachments[0].path, Path{0});
  EXPECT_EQ(built.report.attachments[1].path, (Path{7, 0}));
  EXPECT_EQ(built.report.attachments[2].path, (Path{7, 1}));
  EXPECT_EQ(built.report.attachments[3].path, Path{7});
  // The item id is the same at each level here, so only the path tells the outer attachment {0}
  // from the inner {7, 0}.
  for (const AttachmentRecord& record : built.report.attachments) EXPECT_EQ(record.item, 0x2044u);
  const AttachmentRecord& message_record = built.report.attachments[3];
  EXPECT_EQ(message_record.outcome, AttachmentOutcome::Converted);
  EXPECT_EQ(message_record.detail, "embedded message reconstructed as message/rfc822");
  EXPECT_TRUE(message_record.inline_referenced);
  // The message is rebuilt from its properties and has no stored form to measure, so the build
  // step leaves its size open.
  EXPECT_FALSE(message_record.bytes.has_value());

  EXPECT_EQ(describe(built.message.root),
            "mixed(alternative(text/plain,text/html),text/plain,"
            "message/rfc822[mixed(text/plain,text/plain,text/plain)])");
  const auto& mixed = std::get<part_body::Multipart>(built.message.root.body);
  const auto& part = std::get<part_body::Embedded>(mixed.children[2].body);
  // The outer message has only two attachments, yet this index is 3: the two inner records were
  // added before it.
  EXPECT_EQ(part.record_index, 3u);
  EXPECT_EQ(part.headers,
            "Content-Type: message/rfc822; name=\"Forwarded\"\r\n"
            "Content-Disposition: attachment; filename=\"Forwarded\"\r\n");
  EXPECT_THAT(part.message->header_block, HasSubstr("MIME-Version: 1.0\r\n"));
}

// Nests more messages than the builder allows and checks that it stops with one failed record
// instead of recursing further, while the levels above the cut are still converted.
TEST(EmlAttachments, DeepNestingIsBounded) {
  MessageRecord message = simple_item();
  // Works from the inside out: each round attaches the message so far to a new outer one, which
  // then becomes the message for the next round. The result holds kMaxAttachedMessageDepth + 3
  // attached messages, three more than may be converted.
  for (std::size_t level = 0; level < kMaxAttachedMessageDepth + 3; ++level) {
    MessageRecord outer = simple_item();
    outer.attachments.push_back(embedded(0, std::move(message)));
    message = std::move(outer);
  }
  const BuiltEml built = build(message);
  // One record for each converted level and one for the level where the builder stops. The two
  // levels below that are not visited, so they leave no records.
  ASSERT_EQ(built.report.attachments.size(), kMaxAttachedMessageDepth + 1);
  // Inner records come first, so the front one is the deepest reached and carries the failure,
  // with one path index for each level. The last one is the outermost attached message.
  EXPECT_EQ(built.report.attachments.front().outcome, AttachmentOutcome::Failed);
  EXPECT_EQ(built.report.attachments.front().path.size(), kMaxAttachedMessageDepth + 1);
  EXPECT_EQ(built.report.attachments.back().outcome, AttachmentOutcome::Converted);

  // The deepest tree the builder makes is still one the writer accepts.
  MemoryStreamer streamer;
  VectorSink sink;
  const EmlWriteResult written = write_eml(message, streamer, 1, sink);
  ASSERT_TRUE(written.outcome.has_value()) << written.outcome.error().message;
  // The hash of a rebuilt message exists only once its bytes have been produced, so its presence
  // here shows that writing completed the record.
  EXPECT_TRUE(written.report.attachments.back().sha256.has_value());
}

// Links, missing data and unreadable data produce a record but no part. The record's detail is
// then the only trace of the attachment, so its exact text is checked.
TEST(EmlAttachments, AttachmentsWithoutContentAreReportedOnly) {
  struct Case {
    AttachmentContent content;
    std::optional<std::int64_t> method;
    AttachmentOutcome outcome;
    std::string detail;
  } cases[] = {
      {content::Reference{"\\\\server\\share\\a.doc"}, 2, AttachmentOutcome::Unsupported,
       "link to a file outside the archive (\\\\server\\share\\a.doc); the archive holds no content"},
      {content::Reference{std::nullopt}, 4, AttachmentOutcome::Unsupported,
       "link to a file outside the archive (no path recorded); the archive holds no content"},
      {content::Missing{"attachment method 0 holds no data"}, 0, AttachmentOutcome::Unsupported,
       "attachment method 0 holds no data"},
      {content::Missing{"no data"}, std::nullopt, AttachmentOutcome::Failed, "no data"},
      {content::Unreadable{"subnode 0x21 unreadable"}, 1, AttachmentOutcome::Failed, "subnode 0x21 unreadable"},
  };
  // Missing data is judged by the method: with method 0 it is Unsupported, since such an
  // attachment is not meant to hold data, but with no method stored it is Failed. A link without a
  // path says so in its detail instead of showing an empty one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    MessageRecord item = simple_item();
    // The attachment has no name either, yet the detail must give the reason for the missing
    // content and not the message about a missing file name.
    Attachment attachment;
    attachment.index = 2;
    attachment.method = AttachMethod::from_stored(c.method);
    attachment.content = c.content;
    item.attachments.push_back(attachment);
    const BuiltEml built = build(item);
    // With no attachment part to add, the body stays the root and is not wrapped in mixed.
    EXPECT_EQ(describe(built.message.root), "text/plain");
    ASSERT_EQ(built.report.attachments.size(), 1u);
    const AttachmentRecord& record = built.report.attachments[0];
    EXPECT_EQ(record.outcome, c.outcome);
    EXPECT_EQ(record.detail, c.detail);
    // A record shows an absent method as -1, which keeps it apart from a stored 0.
    EXPECT_EQ(record.method, c.method.value_or(-1));
    EXPECT_FALSE(record.bytes.has_value());
  }
}

}  // namespace
}  // namespace archive
