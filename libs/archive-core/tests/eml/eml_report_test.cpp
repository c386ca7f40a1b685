// eml_report_test.cpp - notice codes and texts, octet-stream headers, attachment records.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "archive/export/attachment_record.hpp"
#include "archive/export/eml/eml_report.hpp"
#include "archive/export/eml/octet_stream_headers.hpp"

namespace archive {
namespace {

TEST(EmlNotice, CarriesTheFixedCodesAndTexts) {
  struct Case {
    EmlNotice notice;
    std::string_view code;
    std::string_view detail;
  };
  const Case cases[] = {
      {non_mail_item_notice("IPM.Contact"), "NON_MAIL_ITEM",
       "IPM.Contact exported as a message; type-specific fields (e.g. appointment times, contact details) are not "
       "represented in EML"},
      {non_mail_item_notice(std::nullopt), "NON_MAIL_ITEM",
       "? exported as a message; type-specific fields (e.g. appointment times, contact details) are not represented "
       "in EML"},
      {read_warning_notice("subnode 0x21 missing"), "READ_WARNING", "subnode 0x21 missing"},
      {transport_headers_8bit_notice(), "TRANSPORT_HEADERS_8BIT",
       "original transport headers contain non-ASCII text; kept verbatim as UTF-8 (RFC 6532)"},
      {no_sender_notice(), "NO_SENDER", "source item has no sender"},
      {recipient_type_unknown_notice(2), "RECIPIENT_TYPE_UNKNOWN",
       "2 recipient(s) with a non-To/Cc/Bcc type were not written"},
      {no_date_notice(), "NO_DATE", "source item has no sent or received time; no Date header written"},
      {bad_id_header_notice("Message-ID", "<a\nb>"), "BAD_ID_HEADER",
       "Message-ID value is not ASCII and was not written: <a\nb>"},
      {body_notice("RTF could not be decompressed"), "BODY", "RTF could not be decompressed"},
      {bad_content_id_notice(""), "BAD_CONTENT_ID", "Content-ID  is not a valid msg-id and was not written"},
  };
  for (const auto& [notice, code, detail] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(to_string(notice.code), code);
    EXPECT_EQ(notice.detail, detail);
  }
}

TEST(EmlReport, StartsEmpty) {
  const EmlReport report;
  EXPECT_TRUE(report.attachments.empty());
  EXPECT_TRUE(report.notices.empty());
  EXPECT_TRUE(report.notes.empty());
  EXPECT_TRUE(report.body_origin.empty());
}

TEST(OctetStreamHeaders, WritesTheTwoLinesWithOptionalParameters) {
  EXPECT_EQ(octet_stream_headers(std::nullopt, std::nullopt),
            "Content-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n");
  EXPECT_EQ(octet_stream_headers("mail.eml", "mail.eml"),
            "Content-Type: application/octet-stream; name=\"mail.eml\"\r\n"
            "Content-Disposition: attachment; filename=\"mail.eml\"\r\n");
  EXPECT_EQ(octet_stream_headers("r\xC3\xA9", std::nullopt),
            "Content-Type: application/octet-stream; name*=UTF-8''r%C3%A9\r\nContent-Disposition: attachment\r\n");
}

TEST(AttachmentRecord, DefaultsAndOutcomeNamesAndCounts) {
  const AttachmentRecord record;
  EXPECT_EQ(record.method, -1);
  EXPECT_FALSE(record.inline_referenced);

  constexpr std::pair<AttachmentOutcome, std::string_view> kNames[] = {
      {AttachmentOutcome::Exact, "Exact"},
      {AttachmentOutcome::Converted, "Converted"},
      {AttachmentOutcome::PreservedRaw, "PreservedRaw"},
      {AttachmentOutcome::Unsupported, "Unsupported"},
      {AttachmentOutcome::Failed, "Failed"},
  };
  std::vector<AttachmentRecord> records;
  for (const auto& [outcome, name] : kNames) {
    EXPECT_EQ(to_string(outcome), name);
    AttachmentRecord one;
    one.outcome = outcome;
    records.push_back(one);
  }
  records.push_back(records[1]);
  records.push_back(records[4]);
  records.push_back(records[4]);
  EXPECT_EQ(count_attachment_outcomes(records), (AttachmentCounts{1, 2, 1, 1, 3}));
}

}  // namespace
}  // namespace archive
