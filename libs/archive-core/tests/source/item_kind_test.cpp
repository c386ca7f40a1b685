// item_kind_test.cpp - message classes to item kinds.
#include "archive/source/item_kind.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace archive {
namespace {

struct KindCase {
  std::optional<std::string> message_class;
  ItemKind kind;
};

TEST(MessageKind, ClassesMapToKinds) {
  const KindCase cases[] = {
      {std::nullopt, ItemKind::Email},
      {"", ItemKind::Email},
      {"   ", ItemKind::Email},
      {"\xE2\x80\x83IPM.Note\t", ItemKind::Email},  // em space and tab are white space
      {" ipm.note ", ItemKind::Email},
      {"IPM.Note.SMIME", ItemKind::Email},
      {"IPM", ItemKind::Email},
      {"IPM.NOTES", ItemKind::Other},
      {"IPM.Post.Rss", ItemKind::Email},
      {"IPM.Schedule.Meeting.Request", ItemKind::Meeting},
      {"IPM.Schedule.Meeting.Canceled", ItemKind::Meeting},
      {"IPM.Appointment", ItemKind::Appointment},
      {"ipm.ole.class.{00061055-0000-0000-c000-000000000046}", ItemKind::Appointment},
      {"IPM.OLE.CLASS.{00061055-0000-0000-C000-000000000046}.Exception", ItemKind::Appointment},
      {"IPM.TaskRequest.Accept", ItemKind::Task},
      {"IPM.Task", ItemKind::Task},
      {"IPM.StickyNote", ItemKind::Note},
      {"IPM.Activity", ItemKind::Journal},
      {"IPM.DistList", ItemKind::DistributionList},
      {"IPM.Contact", ItemKind::Contact},
      {"REPORT.IPM.Note.NDR", ItemKind::Report},
      {"Report.IPM.Note.IPNRN", ItemKind::Report},
      {"REPORT", ItemKind::Other},
      {"IPM.Document.Word.Document.8", ItemKind::Other},
      {"IPM.Schedule.Inquiry", ItemKind::Other},
      {"IPM.Sharing", ItemKind::Other},
      {"IPM.CONTACTÉ", ItemKind::Other},
      {"ipm.contact\xC3\xA9", ItemKind::Other},
      // Only ASCII letters change case: Unicode upper-casing would turn the dotless i
      // (U+0131) into "I" and the long s (U+017F) into "S", and so these into known classes.
      {"\xC4\xB1pm.note", ItemKind::Other},
      {"ipm.ta\xC5\xBFk", ItemKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_class.value_or("<absent>"));
    EXPECT_EQ(message_kind(c.message_class), c.kind);
  }
}

TEST(MessageKind, KindTexts) {
  EXPECT_EQ(item_kind_text(ItemKind::DistributionList), "distribution-list");
  EXPECT_EQ(item_kind_text(ItemKind::Email), "email");
  EXPECT_EQ(item_kind_text(ItemKind::Other), "other");
}

TEST(ClassMatches, NeedsTheFullStop) {
  EXPECT_TRUE(class_matches("IPM.TASK", "IPM.TASK"));
  EXPECT_TRUE(class_matches("IPM.TASK.X", "IPM.TASK"));
  EXPECT_FALSE(class_matches("IPM.TASKREQUEST", "IPM.TASK"));
  EXPECT_FALSE(class_matches("IPM.TAS", "IPM.TASK"));
}

}  // namespace
}  // namespace archive
