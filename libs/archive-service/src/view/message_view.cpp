// message_view.cpp - the labels of item kinds and the wire names of attachment kinds.
#include "service/view/message_view.hpp"

namespace service {

// Turns two enums into fixed text: labels for people from item kinds, hyphenated names from
// attachment kinds. Both functions switch without a default, so a compiler that warns about
// unhandled enumerators can point out a kind added later. The returned views refer to string
// literals, so they stay valid for the whole run.
std::string_view kind_label(archive::ItemKind kind) noexcept {
  using archive::ItemKind;
  switch (kind) {
    case ItemKind::Email:
      return "Email";
    case ItemKind::Meeting:
      return "Meeting request";
    case ItemKind::Appointment:
      return "Calendar item";
    case ItemKind::Contact:
      return "Contact";
    case ItemKind::DistributionList:
      return "Contact group";
    case ItemKind::Task:
      return "Task";
    case ItemKind::Note:
      return "Note";
    case ItemKind::Journal:
      return "Journal entry";
    case ItemKind::Report:
      return "Delivery report";
    case ItemKind::Other:
      return "Outlook item";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer; it gets
  // the same text as Other.
  return "Outlook item";
}

std::string_view attachment_kind_text(AttachmentKind kind) noexcept {
  switch (kind) {
    case AttachmentKind::File:
      return "file";
    case AttachmentKind::InlineImage:
      return "inline-image";
    case AttachmentKind::EmbeddedMessage:
      return "embedded-message";
    case AttachmentKind::UnsupportedObject:
      return "unsupported-object";
    case AttachmentKind::Link:
      return "link";
    case AttachmentKind::Missing:
      return "missing";
    case AttachmentKind::Unreadable:
      return "unreadable";
  }
  // A value outside the enumerators reads as an ordinary file, so the result is not empty even
  // then.
  return "file";
}

}  // namespace service
