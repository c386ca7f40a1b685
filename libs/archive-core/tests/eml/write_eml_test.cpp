// write_eml_test.cpp - the whole write: bytes and digest, determinism, write errors, part
// outcomes in the records, and an independent MIME parser's view of the output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fmt/format.h>

#include "archive/export/eml/write_eml.hpp"
#include "archive/io/vector_sink.hpp"
#include "archive/mime/mime_writer.hpp"
#include "eml_test_support.hpp"

namespace archive {
namespace {

using eml_testing::bytes_of;
using eml_testing::file_attachment;
using eml_testing::MemoryStreamer;
using eml_testing::node_attachment;
using eml_testing::sha256_of;
using eml_testing::simple_item;
using ::testing::HasSubstr;

// An item with every kind of part: text and HTML with an inline image, a streamed file, an
// attached message holding a file, and message/rfc822 data.
MessageRecord rich_item(MemoryStreamer& streamer) {
  MessageRecord item = simple_item();
  item.bodies.body = "Hello \xE2\x82\xAC\nline two\n";
  item.bodies.html = HtmlBytes{bytes_of("<p>Hello</p><img src=\"cid:logo@1\">"), 65001};
  Attachment logo = file_attachment(0, "logo.png", eml_testing::bytes_of(std::string("\x89PNG\r\n\x1A\n\0\0", 10)));
  logo.content_id = "<logo@1>";
  item.attachments.push_back(logo);
  streamer.nodes[0x500] = {std::vector<std::uint8_t>(10000, 0xAB), std::nullopt, std::nullopt};
  item.attachments.push_back(node_attachment(1, "r\xC3\xA9sum\xC3\xA9 long name for folding tests.bin", 0x500, 10000));
  MessageRecord inner = simple_item();
  inner.subject = "Inner";
  inner.attachments.push_back(file_attachment(0, "inner.txt", bytes_of("inner file\n")));
  Attachment attached;
  attached.index = 2;
  attached.method = AttachMethod::from_stored(5);
  attached.display_name_property = "Inner";
  attached.content = content::EmbeddedMessage{Boxed<MessageRecord>(std::move(inner))};
  item.attachments.push_back(std::move(attached));
  Attachment rfc822 = file_attachment(3, "raw.eml", bytes_of("Subject: raw\n\nraw body\n"));
  rfc822.mime_tag = "message/rfc822";
  item.attachments.push_back(rfc822);
  return item;
}

TEST(WriteEml, ResultDescribesExactlyTheBytesWritten) {
  MemoryStreamer streamer;
  const MessageRecord item = rich_item(streamer);
  VectorSink sink;
  const EmlWriteResult result = write_eml(item, streamer, 0x1234, sink);
  ASSERT_TRUE(result.outcome.has_value());
  EXPECT_EQ(result.outcome->bytes, sink.bytes().size());
  EXPECT_EQ(result.outcome->sha256, sha256_of(sink.bytes()));
  EXPECT_THAT(std::string(sink.text()), ::testing::StartsWith("From: Ann Example <ann@example.com>\r\n"));
}

TEST(WriteEml, SameSeedSameBytesOtherSeedOnlyOtherBoundaries) {
  MemoryStreamer streamer;
  const MessageRecord item = rich_item(streamer);
  VectorSink first;
  VectorSink second;
  VectorSink other;
  const EmlWriteResult a = write_eml(item, streamer, 7, first);
  const EmlWriteResult b = write_eml(item, streamer, 7, second);
  const EmlWriteResult c = write_eml(item, streamer, 8, other);
  EXPECT_EQ(first.bytes(), second.bytes());
  EXPECT_EQ(a.outcome->sha256, b.outcome->sha256);
  EXPECT_EQ(a.report.attachments, b.report.attachments);
  EXPECT_NE(a.outcome->sha256, c.outcome->sha256);
  std::string replaced(other.text());
  const std::string from = format_boundary(8, 0).substr(0, 26);
  const std::string to = format_boundary(7, 0).substr(0, 26);
  for (std::size_t at = replaced.find(from); at != std::string::npos; at = replaced.find(from, at + 1)) {
    replaced.replace(at, from.size(), to);
  }
  EXPECT_EQ(replaced, first.text());
}

TEST(WriteEml, RecordsGetTheWrittenSizesAndDigests) {
  MemoryStreamer streamer;
  const MessageRecord item = rich_item(streamer);
  VectorSink sink;
  const EmlWriteResult result = write_eml(item, streamer, 1, sink);
  ASSERT_TRUE(result.outcome.has_value());
  const auto& records = result.report.attachments;
  ASSERT_EQ(records.size(), 5u);  // logo, streamed file, inner.txt, the attached message, raw.eml
  EXPECT_EQ(records[1].bytes, 10000u);
  EXPECT_EQ(records[1].sha256, sha256_of(std::vector<std::uint8_t>(10000, 0xAB)));
  EXPECT_EQ(records[2].path, (std::vector<std::uint64_t>{2, 0}));
  EXPECT_EQ(records[2].sha256, sha256_of(bytes_of("inner file\n")));
  const AttachmentRecord& message = records[3];
  EXPECT_EQ(message.outcome, AttachmentOutcome::Converted);
  ASSERT_TRUE(message.bytes && message.sha256);
  EXPECT_EQ(records[4].outcome, AttachmentOutcome::Converted);  // line ends repaired, but digest of the stored bytes
  EXPECT_EQ(records[4].sha256, sha256_of(bytes_of("Subject: raw\n\nraw body\n")));

  // The attached message's digest is that of its bytes inside the outer message.
  const nlohmann::json checked = eml_testing::check_with_python(sink.bytes());
  ASSERT_FALSE(checked.contains("error")) << checked.dump();
  EXPECT_EQ(checked["defects"], nlohmann::json::array());
  EXPECT_EQ(checked["bare_line_ends"], 0);
  const std::string text(sink.text());
  const std::string inner_start = "From: Ann Example <ann@example.com>\r\nTo: Bob <bob@example.com>\r\nSubject: Inner";
  const std::size_t at = text.find(inner_start);
  ASSERT_NE(at, std::string::npos);
  const auto inner = std::span(sink.bytes()).subspan(at, static_cast<std::size_t>(*message.bytes));
  EXPECT_EQ(sha256_of(inner), *message.sha256);
}

TEST(WriteEml, ShortStreamTurnsTheRecordFailedButTheMessageIsWritten) {
  MemoryStreamer streamer;
  streamer.nodes[0x700] = {std::vector<std::uint8_t>(200, 'x'), 100, std::nullopt};
  MessageRecord item = simple_item();
  item.attachments.push_back(node_attachment(0, "short.bin", 0x700, 200));
  item.attachments.push_back(file_attachment(1, "after.txt", bytes_of("after")));
  VectorSink sink;
  const EmlWriteResult result = write_eml(item, streamer, 1, sink);
  ASSERT_TRUE(result.outcome.has_value());
  const AttachmentRecord& record = result.report.attachments.at(0);
  EXPECT_EQ(record.outcome, AttachmentOutcome::Failed);
  EXPECT_FALSE(record.bytes.has_value());
  EXPECT_FALSE(record.sha256.has_value());
  EXPECT_EQ(record.detail, "attachment data could not be read completely: read 100 bytes, archive declares 200");
  EXPECT_EQ(result.report.attachments.at(1).sha256, sha256_of(bytes_of("after")));
  EXPECT_THAT(std::string(sink.text()), HasSubstr("after.txt"));
}

TEST(WriteEml, WriteErrorKeepsTheBuildersReport) {
  MemoryStreamer streamer;
  MessageRecord item = rich_item(streamer);
  item.submit_time.reset();
  for (const std::optional<std::size_t> fail_at : {std::optional<std::size_t>(0), std::optional<std::size_t>(5000)}) {
    SCOPED_TRACE(*fail_at);
    testing::ScriptedSink sink;
    sink.fail_at_byte = fail_at;
    const EmlWriteResult result = write_eml(item, streamer, 1, sink);
    ASSERT_FALSE(result.outcome.has_value());
    EXPECT_EQ(result.report.notices, std::vector{no_date_notice()});
    ASSERT_EQ(result.report.attachments.size(), 5u);
    EXPECT_EQ(result.report.attachments[1].bytes, 10000u);  // the declared size: never written
    EXPECT_FALSE(result.report.attachments[1].sha256.has_value());
    EXPECT_EQ(result.report.body_origin, "text:PrBody+html:PrHtml");
    EXPECT_LE(sink.received.size(), *fail_at);
  }
}

TEST(WriteEml, ApplyPartOutcomesInOrder) {
  EmlReport report;
  report.attachments.resize(2);
  report.attachments[0].outcome = AttachmentOutcome::Converted;
  report.attachments[0].detail = "line endings normalised to CRLF";
  report.attachments[1].bytes = 50;
  apply_part_outcomes(report, {
                                  {0, part_outcome::Written{10, std::string(64, 'a')}},
                                  {1, part_outcome::Written{20, std::string(64, 'b')}},
                                  {1, part_outcome::Failed{"read 1 bytes, archive declares 2"}},
                                  {9, part_outcome::Written{30, std::string(64, 'c')}},
                              });
  EXPECT_EQ(report.attachments[0].outcome, AttachmentOutcome::Converted);
  EXPECT_EQ(report.attachments[0].detail, "line endings normalised to CRLF");
  EXPECT_EQ(report.attachments[0].bytes, 10u);
  EXPECT_EQ(report.attachments[1].outcome, AttachmentOutcome::Failed);
  EXPECT_FALSE(report.attachments[1].bytes.has_value());
  EXPECT_EQ(report.attachments[1].detail,
            "attachment data could not be read completely: read 1 bytes, archive declares 2");
}

// Damaged texts anywhere in the header sources must never give a bare line end or a NUL in
// the output, whatever else becomes of them.
TEST(WriteEml, HostileHeaderTextsNeverBreakTheLineStructure) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::uint8_t> noise = testing::noise(600, seed);
    const auto text = [&noise](std::size_t from, std::size_t length) {
      std::string piece(noise.begin() + static_cast<std::ptrdiff_t>(from),
                        noise.begin() + static_cast<std::ptrdiff_t>(from + length));
      // Mostly 7-bit, so that controls rather than 8-bit bytes are what a check must catch.
      for (char& byte : piece) byte = static_cast<char>(byte & 0x7F);
      for (std::size_t at = 0; at < piece.size(); at += 7) piece[at] = "\r:\0 "[at % 4];
      return piece;
    };
    MessageRecord item = simple_item();
    item.transport_headers = "X-A: " + text(0, 200);
    item.internet_message_id = text(200, 40);
    item.in_reply_to = "<" + text(240, 20) + ">";
    item.references = text(260, 60);
    item.subject = text(320, 80);
    Attachment attachment = file_attachment(0, text(400, 30), bytes_of("x"));
    attachment.content_id = text(430, 30);
    attachment.content_location = text(460, 40);
    attachment.mime_tag = text(500, 20);
    item.attachments.push_back(attachment);
    MemoryStreamer streamer;
    VectorSink sink;
    ASSERT_TRUE(write_eml(item, streamer, seed, sink).outcome.has_value());
    const std::string output(sink.text());
    for (std::size_t at = 0; at < output.size(); ++at) {
      const bool bare_cr = output[at] == '\r' && (at + 1 == output.size() || output[at + 1] != '\n');
      const bool bare_lf = output[at] == '\n' && (at == 0 || output[at - 1] != '\r');
      ASSERT_FALSE(bare_cr || bare_lf) << at << ": " << output;
      ASSERT_NE(output[at], '\0') << at;
    }
  }
}

// Whatever the item holds, no header line passes 998 characters, the parser finds no defect,
// and what is written reads back as stored.
TEST(WriteEml, NoHeaderLinePassesTheLimitAndValuesReadBack) {
  std::string references;
  for (int i = 0; i < 50; ++i) references += fmt::format("{}<ref-{:02}@mail.example.com>", i == 0 ? "" : " ", i);
  const std::string long_word(2000, 'w');
  const std::string long_address = std::string(1000, 'b') + "@example.com";
  const std::string long_id = "<" + std::string(1000, 'i') + "@example.com>";
  struct Case {
    const char* title;
    std::function<void(MessageRecord&)> change;
    std::string header;
    nlohmann::json reads_back;  // the value as the parser reads it (the groups of an address header); null: not written
    std::vector<std::string> notes;
  } cases[] = {
      {"very long subject word",
       [&](MessageRecord& item) { item.subject = "Re: " + long_word + " end"; },
       "Subject",
       "Re: " + long_word + " end",
       {}},
      {"long address",
       [&](MessageRecord& item) { item.recipients[0].mailbox.address = long_address; },
       "To",
       nlohmann::json::parse(R"([{"display_name": "Bob", "mailboxes": []}])"),
       {"1 address(es) without an SMTP address written as display-name groups"}},
      {"50 references", [&](MessageRecord& item) { item.references = references; }, "References", references, {}},
      {"identifiers with tabs and runs of spaces",
       [&](MessageRecord& item) { item.in_reply_to = "<a@b>\t <c@d> "; },
       "In-Reply-To",
       "<a@b> <c@d>",
       {}},
      {"message id too long for a line",
       [&](MessageRecord& item) { item.internet_message_id = long_id; },
       "Message-ID",
       nullptr,
       {"Message-ID value holds an identifier longer than 900 characters and was not written"}},
      {"display name like an encoded word",
       [&](MessageRecord& item) { item.sender->name = "=?utf-8?q?x?="; },
       "From",
       nlohmann::json::parse(R"([{"display_name": null, "mailboxes": [["=?utf-8?q?x?=", "ann@example.com"]]}])"),
       {}},
      {"long transport header line",
       [&](MessageRecord& item) { item.transport_headers = "X-Long: " + long_word + "\r\nX-Short: kept\r\n"; },
       "X-Long",
       nullptr,
       {"1 transport header(s) with a line longer than 998 characters were not written (e.g. x-long)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MessageRecord item = simple_item();
    c.change(item);
    MemoryStreamer streamer;
    VectorSink sink;
    const EmlWriteResult written = write_eml(item, streamer, 1, sink);
    ASSERT_TRUE(written.outcome.has_value());
    EXPECT_EQ(written.report.notes, c.notes);
    const nlohmann::json checked = eml_testing::check_with_python(sink.bytes());
    ASSERT_FALSE(checked.contains("error")) << checked.dump();
    EXPECT_EQ(checked["defects"], nlohmann::json::array()) << checked.dump();
    EXPECT_LE(checked["max_line_length"].get<std::size_t>(), 998u);
    if (c.reads_back.is_null()) {
      EXPECT_FALSE(checked["headers"].contains(c.header)) << checked["headers"].dump();
    } else if (c.header == "From" || c.header == "To") {
      EXPECT_EQ(checked["address_groups"][c.header], c.reads_back);
    } else {
      EXPECT_EQ(checked["headers"][c.header], c.reads_back);
    }
  }
}

TEST(WriteEml, ItemWithoutAttachmentsHasNoRecords) {
  MemoryStreamer streamer;
  VectorSink sink;
  const EmlWriteResult result = write_eml(simple_item(), streamer, 1, sink);
  ASSERT_TRUE(result.outcome.has_value());
  EXPECT_TRUE(result.report.attachments.empty());
  EXPECT_TRUE(result.report.notices.empty());
  EXPECT_TRUE(result.report.notes.empty());
  EXPECT_EQ(result.report.body_origin, "text:PrBody");
}

}  // namespace
}  // namespace archive
