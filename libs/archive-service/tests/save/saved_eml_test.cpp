// saved_eml_test.cpp - the status word and the notes a saved EML file reports, from reports
// made up to hit each rule.
#include "service/save/saved_eml.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using archive::AttachmentOutcome;
using archive::AttachmentRecord;
using archive::EmlReport;
using archive::ExportStatus;

// Checks how an export report is boiled down to one status word and a short list of notes. Each
// test builds an EmlReport in memory, with no archive or file involved, and passes it to
// saved_eml_status or saved_eml_notes. The attachment records come from one helper that leaves
// name and detail unset unless given, so a case spells out just what its rule depends on.
AttachmentRecord record(AttachmentOutcome outcome, std::optional<std::string> name = std::nullopt,
                        std::optional<std::string> detail = std::nullopt) {
  AttachmentRecord made;
  made.outcome = outcome;
  made.name = std::move(name);
  made.detail = std::move(detail);
  return made;
}

// Rows combine causes of different weight to pin the precedence: a failed record outranks a
// notice, a notice outranks a conversion note, and an unsupported record outranks a converted one.
TEST(SavedEmlStatus, TheFirstRuleThatHoldsDecides) {
  const struct {
    const char* label;
    EmlReport report;
    ExportStatus status;
  } cases[] = {
      {"nothing to say", {}, ExportStatus::Complete},
      {"only exact records", {.attachments = {record(AttachmentOutcome::Exact), record(AttachmentOutcome::Exact)}},
       ExportStatus::Complete},
      {"one converted record", {.attachments = {record(AttachmentOutcome::Converted)}},
       ExportStatus::CompleteWithConversions},
      {"a conversion note", {.notes = {"HTML made from RTF"}}, ExportStatus::CompleteWithConversions},
      {"preserved raw", {.attachments = {record(AttachmentOutcome::PreservedRaw)}},
       ExportStatus::CompleteWithWarnings},
      {"unsupported beside converted",
       {.attachments = {record(AttachmentOutcome::Converted), record(AttachmentOutcome::Unsupported)}},
       ExportStatus::CompleteWithWarnings},
      {"a notice", {.notices = {archive::no_date_notice()}, .notes = {"x"}}, ExportStatus::CompleteWithWarnings},
      {"a failed record and a notice",
       {.attachments = {record(AttachmentOutcome::Exact), record(AttachmentOutcome::Failed)},
        .notices = {archive::no_sender_notice()}},
       ExportStatus::Incomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(service::saved_eml_status(c.report), c.status);
  }
}

// The exact and the converted record yield no note even though both carry a detail. A record
// without a detail still yields one, ending in a colon and a space, and a record without a name is
// called "(no name)".
TEST(SavedEmlNotes, NoticesThenAttachmentsThenConversionNotes) {
  const EmlReport report{
      .attachments = {record(AttachmentOutcome::Exact, "fine.txt", "unused"),
                      record(AttachmentOutcome::Failed, "data.bin", "attachment data could not be read"),
                      record(AttachmentOutcome::Converted, "c.txt", "converted"),
                      record(AttachmentOutcome::Unsupported), record(AttachmentOutcome::PreservedRaw, "raw.ole")},
      .notices = {archive::no_date_notice()},
      .notes = {"body from RTF"}};
  EXPECT_EQ(service::saved_eml_notes(report),
            (std::vector<std::string>{archive::no_date_notice().detail,
                                      "Attachment data.bin: attachment data could not be read",
                                      "Attachment (no name): ", "Attachment raw.ole: ", "body from RTF"}));
}

TEST(SavedEmlNotes, RepeatsAreSkippedAndTwentyAreKept) {
  // Repeats are matched on text across sources: the same sentence arrives twice as a notice and
  // once as a conversion note, and is kept once, at its first place.
  EmlReport repeated{.notices = {archive::no_sender_notice(), archive::no_sender_notice()},
                     .notes = {archive::no_sender_notice().detail, "other"}};
  EXPECT_EQ(service::saved_eml_notes(repeated),
            (std::vector<std::string>{archive::no_sender_notice().detail, "other"}));

  EmlReport many;
  std::vector<std::string> expected;
  for (int i = 0; i < 25; ++i) {
    many.notes.push_back(fmt::format("note {}", i));
    if (i < 20) expected.push_back(many.notes.back());
  }
  EXPECT_EQ(service::saved_eml_notes(many), expected);
  // Ties the literal 20 in the loop to the service's limit, so changing the constant means
  // changing this test as well.
  EXPECT_EQ(expected.size(), service::MAX_SAVED_EML_NOTES);

  // A repeat does not use up a place: the 21st distinct candidate is still dropped, but a
  // repeat before it leaves room for one more.
  EmlReport with_repeat;
  with_repeat.notes.push_back("note 0");
  for (int i = 0; i < 25; ++i) with_repeat.notes.push_back(fmt::format("note {}", i));
  // There are 26 candidates but 25 distinct ones. If the second "note 0" took a place, the list
  // would end at "note 18" instead of "note 19".
  EXPECT_EQ(service::saved_eml_notes(with_repeat), expected);
}

}  // namespace
