// folder_kind_test.cpp - container classes to folder kinds.
#include "folders/folder_kind.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace service {
namespace {

// Runs container classes through the mapping to a folder kind and compares the kinds by their
// text. An absent or blank class and a bare "IPF" count as mail. Otherwise the part after "IPF."
// decides, whatever its ASCII case.
TEST(FolderKindFromClass, ClassesAndTheirKinds) {
  struct Case {
    std::optional<std::string> container_class;
    FolderKind kind;
  };
  // A known class matches whole or up to a following dot: "IPF.TASK.X" is Tasks, but "IPF.TASKS"
  // and "IPF.Appointment_" are Other. Blanks are dropped at the ends only, including the
  // ideographic space (E3 80 80), while a no-break space inside the text stays and spoils the
  // match.
  const Case cases[] = {
      {std::nullopt, FolderKind::Mail},
      {"", FolderKind::Mail},
      {"   ", FolderKind::Mail},
      {"IPF", FolderKind::Mail},
      {"ipf", FolderKind::Mail},
      {"IPF.Note", FolderKind::Mail},
      {"IPF.Note.OutlookHomepage", FolderKind::Mail},
      {"IPF.Imap", FolderKind::Mail},
      {"IPF.IMAP.Sub", FolderKind::Mail},
      {"IPF.Appointment", FolderKind::Calendar},
      {"IPF.Appointment.Birthday", FolderKind::Calendar},
      {" ipf.contact ", FolderKind::Contacts},
      {"\tIPF.Contact.MOC.QuickContacts\xE3\x80\x80", FolderKind::Contacts},
      {"IPF.Task", FolderKind::Tasks},
      {"IPF.TASK.X", FolderKind::Tasks},
      {"IPF.TASKS", FolderKind::Other},
      {"IPF.StickyNote", FolderKind::Notes},
      {"IPF.Journal", FolderKind::Journal},
      {"IPF.Configuration", FolderKind::Other},
      {"IPF.Notes", FolderKind::Other},
      {"IPF.", FolderKind::Other},
      {"IPM.Note", FolderKind::Other},
      {"IPF.Contact\xC2\xA0X", FolderKind::Other},
      {"\xC4\xB0PF.Note", FolderKind::Other},  // capital I with dot is not an ASCII I
      {"IPF.Appointment_", FolderKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container_class.value_or("(absent)"));
    EXPECT_EQ(folder_kind_text(folder_kind_from_class(c.container_class)), folder_kind_text(c.kind));
  }
}

}  // namespace
}  // namespace service
