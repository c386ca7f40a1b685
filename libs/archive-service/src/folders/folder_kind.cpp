// folder_kind.cpp - container classes to folder kinds.
#include "folders/folder_kind.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "text/ascii_case.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

/// `upper_class` is `prefix`, or `prefix` followed by "." and more.
bool is_class_or_subclass(std::string_view upper_class, std::string_view prefix) {
  if (!upper_class.starts_with(prefix)) return false;
  return upper_class.size() == prefix.size() || upper_class[prefix.size()] == '.';
}

// Tested in this order; the first that matches decides.
constexpr std::array<std::pair<std::string_view, FolderKind>, 5> kKindClasses = {{
    {"IPF.APPOINTMENT", FolderKind::Calendar},
    {"IPF.CONTACT", FolderKind::Contacts},
    {"IPF.TASK", FolderKind::Tasks},
    {"IPF.STICKYNOTE", FolderKind::Notes},
    {"IPF.JOURNAL", FolderKind::Journal},
}};

}  // namespace

FolderKind folder_kind_from_class(const std::optional<std::string>& container_class) {
  if (!container_class) return FolderKind::Mail;
  const std::string upper = text::to_upper_ascii(text::trim_white_space(*container_class));
  for (const auto& [prefix, kind] : kKindClasses) {
    if (is_class_or_subclass(upper, prefix)) return kind;
  }
  if (upper.empty() || upper == "IPF" || is_class_or_subclass(upper, "IPF.NOTE") ||
      is_class_or_subclass(upper, "IPF.IMAP")) {
    return FolderKind::Mail;
  }
  return FolderKind::Other;
}

}  // namespace service
