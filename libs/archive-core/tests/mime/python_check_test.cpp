// python_check_test.cpp - whole messages read back by an independent parser (Python's email).
//
// Each test writes a message the way the EML writer does (header block, then the root part),
// hands it to check_mime.py and compares what the parser saw with what went in: no defects,
// CR LF line ends only, lines within their limits, and every decoded payload equal to its input.
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive/export/eml/octet_stream_headers.hpp"
#include "archive/hash/sha256.hpp"
#include "archive/io/vector_sink.hpp"
#include "archive/mime/address_header.hpp"
#include "archive/mime/body_encoding.hpp"
#include "archive/mime/header_folding.hpp"
#include "archive/mime/mime_writer.hpp"
#include "archive/mime/rfc2231_param.hpp"
#include "mime_test_support.hpp"

namespace archive {
namespace {

using testing::bytes_of;
using testing::hex_of;

// The name goes out twice, as name and as filename, because some readers look at just one of them.
// The two header texts are joined with nothing between them, so each has to end its own line.
std::string attachment_headers(std::string_view type, std::string_view name) {
  return header_with_params("Content-Type", type, encode_rfc2231_param("name", name)) +
         header_with_params("Content-Disposition", "attachment", encode_rfc2231_param("filename", name));
}

// Line ends become CR LF before the leaf is built, so the payload read back for "inner text\n" is
// "inner text\r\n". No record index is set, so bodies add no outcomes.
MimePart text_leaf(std::string_view type, std::string_view body, TransferEncoding encoding) {
  return {part_body::Leaf{std::nullopt, fmt::format("Content-Type: {}; charset=utf-8\r\n", type),
                          leaf_content::Bytes{normalize_crlf(bytes_of(body))}, encoding}};
}

// The header block and the root part's headers form one header section: the block must end with CR
// LF but without a blank line, which write_mime_part adds after the root's own headers. The
// context belongs to the caller, who can read the outcomes afterwards.
std::vector<std::uint8_t> write_message(const MimeMessage& message, AttachmentStreamer& source,
                                        MimeWriteContext& context) {
  VectorSink sink;
  EXPECT_TRUE(sink.write_all(message.header_block).has_value());
  const auto done = write_mime_part(context, message.root, sink, source);
  EXPECT_TRUE(done.has_value());
  return sink.take();
}

// Lines stay within 78 characters where the words allow; a first encoded word (up to 72
// characters) always stays beside its header name, so "Subject: " and one word make 81.
constexpr int kLineLimit = 78;
constexpr int kSubjectWithEncodedWord = 9 + 72;

// The error check comes first and leaves the function, because operator[] on a const json object
// is undefined for a missing key. ASSERT returns from this helper alone; the calling test goes on.
void expect_clean(const nlohmann::json& report, int line_limit = kLineLimit) {
  ASSERT_FALSE(report.contains("error")) << report.dump();
  EXPECT_EQ(report["defects"], nlohmann::json::array()) << report.dump();
  EXPECT_EQ(report["bare_line_ends"], 0);
  EXPECT_LE(report["max_line_length"].get<int>(), line_limit);
  for (const auto& part : report["parts"]) {
    if (part["cte"] == "base64" || part["cte"] == "quoted-printable") {
      // 76 characters is the limit that MIME sets for lines in both of these encodings. It is
      // tighter than the limit for the message as a whole.
      EXPECT_LE(part["max_encoded_line"].get<int>(), 76);
    }
  }
}

TEST(PythonCheck, MixedMessageWithBodiesStreamAndAttachedMessage) {
  // 200'003 is no multiple of 3 or 57, so the Base64 text ends in padding on a short last line.
  // The 8192-byte chunks used below do not end on line ends either.
  const auto big = testing::noise(200'003, 7);
  const auto held = testing::noise(5'000, 9);
  // Holds what quoted-printable has to treat specially: non-ASCII letters, a literal equals sign,
  // a space before a line end, a run of 120 characters that needs a soft line break, and a tab.
  const std::string qp_text =
      "Grüße aus Köln = viele Grüße\nline with trailing space \n" + std::string(120, 'x') + "\n\ttab\n";
  const std::string seven_text = "Plain text body\r\nsecond line\r\n";

  // The attached message: its own alternative body and a held attachment.
  std::vector<MimePart> nested_children;
  nested_children.push_back(text_leaf("text/plain", "inner text\n", TransferEncoding::SevenBit));
  nested_children.push_back(text_leaf("text/html", "<p>inner caf\xC3\xA9</p>\n", TransferEncoding::QuotedPrintable));
  auto nested = std::make_unique<MimeMessage>();
  nested->header_block = "From: Inner <inner@example.com>\r\nSubject: inner\r\nMIME-Version: 1.0\r\n";
  nested->root = MimePart{part_body::Multipart{"", std::move(nested_children), "alternative"}};

  std::vector<MimePart> body;
  body.push_back(text_leaf("text/plain", seven_text, TransferEncoding::SevenBit));
  body.push_back(text_leaf("text/html", qp_text, TransferEncoding::QuotedPrintable));
  std::vector<MimePart> mixed;
  mixed.push_back(MimePart{part_body::Multipart{"", std::move(body), "alternative"}});
  // The declared size is that of the data the streamer holds; a different number would turn the
  // outcome into a failure. The file name is long and not ASCII, so its parameter has to be
  // encoded.
  mixed.push_back(MimePart{part_body::Leaf{
      0, attachment_headers("application/pdf", "r\xC3\xA9sum\xC3\xA9 of the year 2024 with a long name.pdf"),
      leaf_content::Stream{{AttachmentDataKind::FileData, 0x80, big.size()}}, TransferEncoding::Base64}});
  mixed.push_back(MimePart{part_body::Leaf{1, attachment_headers("image/png", "held.png"), leaf_content::Bytes{held},
                                           TransferEncoding::Base64}});
  mixed.push_back(MimePart{part_body::Embedded{2, "Content-Type: message/rfc822\r\nContent-Disposition: attachment\r\n",
                                               std::move(nested)}});
  mixed.push_back(MimePart{part_body::Raw{octet_stream_headers("raw.bin", "raw.bin"), bytes_of("raw line\r\nmore")}});

  // A name outside ASCII, a name whose comma would split the list if left unquoted, and a name
  // without an address.
  const std::vector<AddressEntry> to = {{"J\xC3\xBCrgen M\xC3\xBCller", "juergen@example.de"},
                                        {"Smith, John", "john@example.com"},
                                        {"Sales Team", std::nullopt}};
  MimeMessage message;
  message.header_block =
      write_address_header("From", std::vector<AddressEntry>{{"Anna", "anna@example.com"}}).line +
      write_address_header("To", to).line +
      write_folded_header("Subject", "Quarterly résumé: the figures for the northern and southern regions are in") +
      "MIME-Version: 1.0\r\n";
  message.root = MimePart{part_body::Multipart{"", std::move(mixed), "mixed"}};

  testing::FakeStreamer source(big, 8192);
  MimeWriteContext context{.seed = 0x1234'5678'9ABC'DEF0};
  const auto bytes = write_message(message, source, context);
  const nlohmann::json report = testing::check_with_python(bytes);
  // The Subject contains accented letters and so needs encoded words, hence the wider limit.
  expect_clean(report, kSubjectWithEncodedWord);
  // The report lists the leaves in the order they are written: two bodies, the stream, the held
  // attachment, the two bodies of the attached message and the raw part. Multiparts and the
  // attached message itself have no entry.
  ASSERT_EQ(report["parts"].size(), 7u) << report.dump();
  const auto& parts = report["parts"];
  EXPECT_EQ(parts[0]["payload_hex"], hex_of(bytes_of(seven_text)));
  EXPECT_EQ(parts[1]["payload_hex"], hex_of(normalize_crlf(bytes_of(qp_text))));
  // Compared by digest, since the payload in hex would be 400,006 digits long.
  EXPECT_EQ(parts[2]["payload_sha256"], sha256_hex(big).value());
  EXPECT_EQ(parts[2]["filename"], "r\xC3\xA9sum\xC3\xA9 of the year 2024 with a long name.pdf");
  EXPECT_EQ(parts[3]["payload_hex"], hex_of(held));
  EXPECT_EQ(parts[4]["payload_hex"], hex_of(bytes_of("inner text\r\n")));
  EXPECT_EQ(parts[5]["payload_hex"], hex_of(bytes_of("<p>inner caf\xC3\xA9</p>\r\n")));
  // The payload ends at "more": the CR LF that the writer puts after the raw bytes belongs to the
  // next delimiter.
  EXPECT_EQ(parts[6]["payload_hex"], hex_of(bytes_of("raw line\r\nmore")));
  // One outcome for each of the indexes 0, 1 and 2; the text bodies and the raw part have none.
  ASSERT_EQ(context.outcomes.size(), 3u);
}

TEST(PythonCheck, HeaderTextsDecodeBackToTheirValues) {
  const std::string subjects[] = {
      "Grüße — a subject long enough to need several encoded words, with ünïcödé all along the way",
      // Plain ASCII that a reader would decode if written bare.
      "=?utf-8?q?x?=",
      "Re: =?iso-8859-1?q?caf=E9?= notes",
  };
  for (const std::string& subject : subjects) {
    MimeMessage message;
    message.header_block = write_folded_header("Subject", subject) + "MIME-Version: 1.0\r\n";
    message.root = text_leaf("text/plain", "", TransferEncoding::SevenBit);
    testing::FakeStreamer none({});
    MimeWriteContext context;
    const auto bytes = write_message(message, none, context);
    const nlohmann::json report = testing::check_with_python(bytes);
    expect_clean(report, kSubjectWithEncodedWord);
    // Holds only if the space between neighbouring encoded words is dropped on reading, so spaces
    // of the text itself must lie inside the words.
    EXPECT_EQ(report["headers"]["Subject"], subject);
  }
}

// MIME-Version is appended directly, so header_block must end with CR LF. The empty text body
// keeps the headers as the one thing under test.
MimeMessage message_with_headers(std::string header_block) {
  return {text_leaf("text/plain", "", TransferEncoding::SevenBit), std::move(header_block) + "MIME-Version: 1.0\r\n"};
}

nlohmann::json check_headers(std::string header_block) {
  testing::FakeStreamer none({});
  MimeWriteContext context;
  return testing::check_with_python(write_message(message_with_headers(std::move(header_block)), none, context));
}

TEST(PythonCheck, DisplayNameGroupsReadBackWithoutDefects) {
  // Each name fits one encoded word: Python's parser keeps the white space between two
  // encoded words of a phrase, which RFC 2047 readers drop, so longer names read back with
  // spaces added there.
  const std::vector<AddressEntry> to = {
      {"J\xC3\xBCrgen M\xC3\xBCller", std::nullopt},
      {"Sales", std::nullopt},
      {"Smith, John", std::nullopt},
      {"Anna", "anna@example.com"},
      {"\xC3\x89quipe", std::nullopt},
  };
  const nlohmann::json report = check_headers(write_address_header("To", to).line);
  expect_clean(report, kSubjectWithEncodedWord);
  const nlohmann::json groups = report["address_groups"]["To"];
  // The parser gives one group per entry, in the order written, which lets the loop compare by
  // index.
  ASSERT_EQ(groups.size(), to.size()) << report.dump();
  for (std::size_t index = 0; index < to.size(); ++index) {
    SCOPED_TRACE(*to[index].display_name);
    // A plain mailbox appears as a group without a name. The expected mailbox is spelled out for
    // Anna, so a second entry with an address would need its own expectation.
    if (to[index].address) {
      EXPECT_TRUE(groups[index]["display_name"].is_null());
      EXPECT_EQ(groups[index]["mailboxes"], nlohmann::json::parse(R"([["Anna", "anna@example.com"]])"));
    } else {
      // An entry without an address reads back as a named group with no members, which keeps the
      // name without making up an address.
      EXPECT_EQ(groups[index]["display_name"], *to[index].display_name);
      EXPECT_EQ(groups[index]["mailboxes"], nlohmann::json::array());
    }
  }
}

TEST(PythonCheck, EveryQuotedPrintableAndBase64ByteRoundTrips) {
  std::vector<std::uint8_t> all;
  // 256 leaves a remainder of 1 when divided by 3, so over three rounds each value takes each of
  // the three positions in a Base64 group.
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) all.push_back(static_cast<std::uint8_t>(value));
  }
  std::vector<MimePart> children;
  children.push_back(MimePart{part_body::Leaf{std::nullopt, "Content-Type: application/octet-stream\r\n",
                                              leaf_content::Bytes{all}, TransferEncoding::Base64}});
  // Quoted-printable decodes line ends to the reader's own, so it gets bytes without them.
  std::vector<std::uint8_t> no_line_ends;
  for (const std::uint8_t byte : all) {
    // The remaining 762 bytes form one single line, so the 76-character limit is kept by soft line
    // breaks alone.
    if (byte != '\r' && byte != '\n') no_line_ends.push_back(byte);
  }
  children.push_back(MimePart{part_body::Leaf{std::nullopt, "Content-Type: application/octet-stream\r\n",
                                              leaf_content::Bytes{no_line_ends}, TransferEncoding::QuotedPrintable}});
  MimeMessage message{MimePart{part_body::Multipart{"", std::move(children), "mixed"}}, "MIME-Version: 1.0\r\n"};
  testing::FakeStreamer none({});
  MimeWriteContext context;
  const nlohmann::json report = testing::check_with_python(write_message(message, none, context));
  // No Subject here, so the default limit of 78 applies.
  expect_clean(report);
  ASSERT_EQ(report["parts"].size(), 2u);
  EXPECT_EQ(report["parts"][0]["payload_hex"], hex_of(all));
  EXPECT_EQ(report["parts"][1]["payload_hex"], hex_of(no_line_ends));
}

}  // namespace
}  // namespace archive
