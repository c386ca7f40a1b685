// item_kind.cpp - classifying message classes by their fixed names.
#include "archive/source/item_kind.hpp"

#include <array>
#include <string>

#include "text/ascii_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive {
namespace {

// Maps a message class string to an ItemKind, and a kind to its fixed text. message_kind trims and
// upper-cases the class, then tries the rules in this table through class_matches, and falls back
// to Report or Other when none fits.
struct ClassRule {
  std::string_view name;
  ItemKind kind;
};

// Names must be in upper case, because they are compared with an upper-cased class.
// IPM.TASKREQUEST needs its own row: IPM.TASK matches only itself or a name that continues with a
// dot.
constexpr std::array<ClassRule, 11> kPrefixRules{{
    {"IPM.NOTE", ItemKind::Email},
    {"IPM.POST", ItemKind::Email},
    {"IPM.SCHEDULE.MEETING", ItemKind::Meeting},
    {"IPM.APPOINTMENT", ItemKind::Appointment},
    {"IPM.OLE.CLASS.{00061055-0000-0000-C000-000000000046}", ItemKind::Appointment},
    {"IPM.CONTACT", ItemKind::Contact},
    {"IPM.DISTLIST", ItemKind::DistributionList},
    {"IPM.TASK", ItemKind::Task},
    {"IPM.TASKREQUEST", ItemKind::Task},
    {"IPM.STICKYNOTE", ItemKind::Note},
    {"IPM.ACTIVITY", ItemKind::Journal},
}};

}  // namespace

std::string_view item_kind_text(ItemKind kind) noexcept {
  switch (kind) {
    case ItemKind::Email:
      return "email";
    case ItemKind::Meeting:
      return "meeting";
    case ItemKind::Appointment:
      return "appointment";
    case ItemKind::Contact:
      return "contact";
    case ItemKind::DistributionList:
      return "distribution-list";
    case ItemKind::Task:
      return "task";
    case ItemKind::Note:
      return "note";
    case ItemKind::Journal:
      return "journal";
    case ItemKind::Report:
      return "report";
    case ItemKind::Other:
      return "other";
  }
  return "other";
}

bool class_matches(std::string_view message_class, std::string_view name) noexcept {
  if (message_class == name) return true;
  // The character after the name must be a dot. For the name "IPM.NOTE", "IPM.NOTE.SMIME" has '.'
  // at index 8 and matches, while "IPM.NOTES" has 'S' there and does not.
  return message_class.size() > name.size() && message_class.starts_with(name) && message_class[name.size()] == '.';
}

ItemKind message_kind(std::optional<std::string_view> message_class) {
  if (!message_class) return ItemKind::Email;
  const std::string_view trimmed = text::trim_white_space(*message_class);
  // A missing class, a blank one and a bare "IPM" all count as Email.
  if (trimmed.empty()) return ItemKind::Email;
  const std::string upper = text::to_upper_ascii(trimmed);
  if (upper == "IPM") return ItemKind::Email;
  for (const ClassRule& rule : kPrefixRules) {
    if (class_matches(upper, rule.name)) return rule.kind;
  }
  if (upper.size() >= 7 && upper.starts_with("REPORT.")) return ItemKind::Report;
  return ItemKind::Other;
}

}  // namespace archive
