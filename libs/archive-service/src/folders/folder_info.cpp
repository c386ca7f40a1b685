// folder_info.cpp - the wire names of the folder kinds.
#include "service/folders/folder_info.hpp"

namespace service {

// Maps each folder kind to a fixed lower-case string literal, so the returned view never dangles.
std::string_view folder_kind_text(FolderKind kind) noexcept {
  switch (kind) {
    case FolderKind::Mail:
      return "mail";
    case FolderKind::Calendar:
      return "calendar";
    case FolderKind::Contacts:
      return "contacts";
    case FolderKind::Tasks:
      return "tasks";
    case FolderKind::Notes:
      return "notes";
    case FolderKind::Journal:
      return "journal";
    case FolderKind::Other:
      return "other";
  }
  // Reached only when `kind` holds a value that is no enumerator, such as one cast from an
  // integer.
  return "other";
}

}  // namespace service
