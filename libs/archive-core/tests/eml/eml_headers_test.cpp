// eml_headers_test.cpp - the header block: item notices, carried-over transport headers,
// generated headers and the identifier checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "archive/export/eml/build_eml_tree.hpp"
#include "archive/mime/item_time.hpp"
#include "eml_test_support.hpp"

namespace archive {
namespace {

using eml_testing::MemoryStreamer;
using eml_testing::simple_item;
using ::testing::HasSubstr;
using ::testing::Not;

struct BuiltHeaders {
  std::string headers;
  EmlReport report;
};

BuiltHeaders build_headers(const MessageRecord& item) {
  MemoryStreamer streamer;
  BuiltHeaders built;
  built.headers = build_eml_tree(item, built.report, {}, streamer).header_block;
  return built;
}

std::vector<EmlNoticeCode> codes(const EmlReport& report) {
  std::vector<EmlNoticeCode> found;
  for (const EmlNotice& notice : report.notices) found.push_back(notice.code);
  return found;
}

Recipient recipient(RecipientType::Kind kind, std::optional<std::string> name, std::optional<std::string> address) {
  return Recipient{.recipient_type = RecipientType{kind, 1},
                   .mailbox = Address{.name = std::move(name), .address = std::move(address)}};
}

TEST(EmlHeaders, PlainItemGetsGeneratedHeadersInOrder) {
  MessageRecord item = simple_item();
  item.internet_message_id = "<abc@example.com>";
  item.in_reply_to = "<prev@example.com>";
  item.references = "<root@example.com> <prev@example.com>";
  const BuiltHeaders built = build_headers(item);
  EXPECT_EQ(built.headers,
            "From: Ann Example <ann@example.com>\r\n"
            "To: Bob <bob@example.com>\r\n"
            "Subject: Quarterly figures\r\n"
            "Date: " +
                format_rfc5322_date(static_cast<std::int64_t>(*item.submit_time)) +
                "\r\n"
                "Message-ID: <abc@example.com>\r\n"
                "In-Reply-To: <prev@example.com>\r\n"
                "References: <root@example.com> <prev@example.com>\r\n"
                "MIME-Version: 1.0\r\n");
  EXPECT_TRUE(built.report.notices.empty());
  EXPECT_TRUE(built.report.notes.empty());
}

TEST(EmlHeaders, NonMailKindsAreNoticedWithTheirClass) {
  // The notice texts themselves are checked with the report; here: when, and with which class.
  struct Case {
    ItemKind kind;
    std::optional<std::string> message_class;
    std::optional<EmlNotice> notice;
  } cases[] = {
      {ItemKind::Contact, "IPM.Contact", non_mail_item_notice("IPM.Contact")},
      {ItemKind::Other, std::nullopt, non_mail_item_notice(std::nullopt)},
      {ItemKind::Meeting, "IPM.Schedule.Meeting.Request", std::nullopt},
      {ItemKind::Report, "REPORT.IPM.Note.NDR", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_class.value_or("(none)"));
    MessageRecord item = simple_item();
    item.kind = c.kind;
    item.message_class = c.message_class;
    item.warnings = {"recipient table row 3 unreadable"};
    const BuiltHeaders built = build_headers(item);
    if (c.notice) {
      ASSERT_EQ(built.report.notices.size(), 2u);
      EXPECT_EQ(built.report.notices[0], *c.notice);
    } else {
      ASSERT_EQ(built.report.notices.size(), 1u);
    }
    EXPECT_EQ(built.report.notices.back(),
              (EmlNotice{EmlNoticeCode::READ_WARNING, "recipient table row 3 unreadable"}));
  }
}

TEST(EmlHeaders, TransportHeadersAreCarriedOverAndSuppressGeneratedCopies) {
  MessageRecord item = simple_item();
  item.transport_headers =
      "\r\nReceived: from mx.example.com\r\n\tby relay.example.com\r\nSubject: Original subject\r\n\r\nbody text\r\n";
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, ::testing::StartsWith("Received: from mx.example.com\r\n\tby relay.example.com\r\n"
                                                   "Subject: Original subject\r\nFrom: "));
  EXPECT_THAT(built.headers, Not(HasSubstr("Quarterly")));
  EXPECT_THAT(built.headers, Not(HasSubstr("body text")));
  EXPECT_TRUE(built.report.notes.empty());
}

TEST(EmlHeaders, NonHeaderLinesAreLeftOutWithOneNote) {
  MessageRecord item = simple_item();
  item.transport_headers = "garbage first\nX-Mailer: Test\nBad Name: value\nanother\n";
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, ::testing::StartsWith("X-Mailer: Test\r\nFrom:"));
  ASSERT_EQ(built.report.notes.size(), 1u);
  EXPECT_EQ(built.report.notes[0],
            "3 non-header line(s) in the original transport headers were not written (e.g. garbage first)");
}

TEST(EmlHeaders, MimeHeadersAmongTransportHeadersAreDropped) {
  MessageRecord item = simple_item();
  item.transport_headers =
      "CONTENT-TYPE: text/plain\r\nMime-Version: 1.0\r\ncontent-transfer-encoding: 7bit\r\nX-Kept: yes\r\n";
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, ::testing::StartsWith("X-Kept: yes\r\nFrom:"));
  std::size_t versions = 0;
  for (std::size_t at = built.headers.find("MIME-Version"); at != std::string::npos;
       at = built.headers.find("MIME-Version", at + 1)) {
    ++versions;
  }
  EXPECT_EQ(versions, 1u);
  EXPECT_THAT(built.headers, Not(HasSubstr("text/plain")));
}

TEST(EmlHeaders, EightBitTransportHeadersGiveOneNotice) {
  MessageRecord item = simple_item();
  item.transport_headers = "X-One: caf\xC3\xA9\r\nX-Two: na\xC3\xAFve\r\n";
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, HasSubstr("X-One: caf\xC3\xA9\r\nX-Two: na\xC3\xAFve\r\n"));
  EXPECT_EQ(codes(built.report), std::vector{EmlNoticeCode::TRANSPORT_HEADERS_8BIT});
}

TEST(EmlHeaders, TransportHeadersWithControlBytesAreNotCarriedOver) {
  MessageRecord item = simple_item();
  item.transport_headers =
      std::string("X-Good: fine\r\nSubject: evil\rInjected: yes\r\nX-Nul: a") + '\0' + "b\r\nX-Cont: a\r\n b\x0B c\r\n";
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, ::testing::StartsWith("X-Good: fine\r\nFrom:"));
  EXPECT_THAT(built.headers, HasSubstr("Subject: Quarterly figures\r\n"));  // the dropped one is generated
  EXPECT_THAT(built.headers, Not(HasSubstr("Injected")));
  EXPECT_EQ(built.headers.find('\0'), std::string::npos);
  ASSERT_EQ(built.report.notes.size(), 1u);
  EXPECT_EQ(built.report.notes[0], "3 transport header(s) holding control characters were not written (e.g. subject)");
}

TEST(EmlHeaders, CarriedToSuppressesToAndCcButNotBcc) {
  MessageRecord item = simple_item();
  item.transport_headers = "To: someone@example.com\r\n";
  item.recipients.push_back(recipient(RecipientType::Kind::Cc, "Carol", "carol@example.com"));
  item.recipients.push_back(recipient(RecipientType::Kind::Bcc, "Dan", "dan@example.com"));
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, Not(HasSubstr("Cc:")));
  EXPECT_THAT(built.headers, Not(HasSubstr("Bob")));
  EXPECT_THAT(built.headers, HasSubstr("Bcc: Dan <dan@example.com>\r\n"));
}

TEST(EmlHeaders, DisplayToStandsInForAMissingRecipientTable) {
  MessageRecord item = simple_item();
  item.recipients.clear();
  item.display_to = "  Bob Smith ; ;Carol  ";
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, HasSubstr("To: Bob Smith:;, Carol:;\r\n"));
  EXPECT_EQ(built.report.notes,
            (std::vector<std::string>{"recipient table absent; To written from display names only",
                                      "2 address(es) without an SMTP address written as display-name groups"}));
}

TEST(EmlHeaders, OtherRecipientTypesAreCountedInOneNotice) {
  MessageRecord item = simple_item();
  item.recipients.push_back(recipient(RecipientType::Kind::Other, "X", "x@example.com"));
  item.recipients.push_back(recipient(RecipientType::Kind::Other, "Y", "y@example.com"));
  const BuiltHeaders built = build_headers(item);
  ASSERT_EQ(built.report.notices.size(), 1u);
  EXPECT_EQ(built.report.notices[0].detail, "2 recipient(s) with a non-To/Cc/Bcc type were not written");
}

TEST(EmlHeaders, SenderChoiceAndAbsence) {
  MessageRecord item = simple_item();
  item.sent_representing = Address{.name = "Boss", .address = "boss@example.com"};
  EXPECT_THAT(build_headers(item).headers, HasSubstr("From: Ann Example <ann@example.com>\r\n"));
  item.sender.reset();
  EXPECT_THAT(build_headers(item).headers, HasSubstr("From: Boss <boss@example.com>\r\n"));
  item.sent_representing = Address{.email_address = "/O=EX/CN=X"};
  BuiltHeaders only_x500 = build_headers(item);
  EXPECT_THAT(only_x500.headers, HasSubstr("From:\r\n"));
  EXPECT_TRUE(only_x500.report.notices.empty());
  item.sent_representing.reset();
  BuiltHeaders none = build_headers(item);
  EXPECT_THAT(none.headers, Not(HasSubstr("From:")));
  EXPECT_EQ(none.report.notices, std::vector{no_sender_notice()});
}

TEST(EmlHeaders, DateFallsBackToDeliveryTimeOrIsNoticed) {
  MessageRecord item = simple_item();
  item.submit_time.reset();
  item.delivery_time = 116444736000000000ULL;
  EXPECT_THAT(build_headers(item).headers, HasSubstr("Date: Thu, 1 Jan 1970 00:00:00 +0000\r\n"));
  item.delivery_time.reset();
  const BuiltHeaders built = build_headers(item);
  EXPECT_THAT(built.headers, Not(HasSubstr("Date:")));
  EXPECT_EQ(built.report.notices, std::vector{no_date_notice()});
}

TEST(EmlHeaders, IdentifiersThatCannotStandAsALineAreNotWritten) {
  struct Case {
    std::string value;
    bool written;
  } cases[] = {
      {"<plain@example.com>", true},
      {"no-brackets@example.com", true},
      {"<a@b>\n<c@d>", false},
      {"<a@b>\rBcc: victim@example.com", false},
      {std::string("<a@b>") + '\0', false},
      {"<a@b>\x1B", false},
      {"<caf\xC3\xA9@example.com>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MessageRecord item = simple_item();
    item.internet_message_id = c.value;
    item.references = c.value;
    const BuiltHeaders built = build_headers(item);
    if (c.written) {
      EXPECT_THAT(built.headers, HasSubstr("Message-ID: " + c.value + "\r\n"));
      EXPECT_TRUE(built.report.notices.empty());
    } else {
      EXPECT_THAT(built.headers, Not(HasSubstr("Message-ID")));
      EXPECT_THAT(built.headers, Not(HasSubstr("References")));
      EXPECT_EQ(built.report.notices, (std::vector{bad_id_header_notice("Message-ID", c.value),
                                                   bad_id_header_notice("References", c.value)}));
    }
  }
}

}  // namespace
}  // namespace archive
