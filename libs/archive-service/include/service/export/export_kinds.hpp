// export_kinds.hpp - the bulk export formats and the kinds of scope an export covers.
#pragma once

#include <string_view>

namespace service {

enum class ExportFormat { Eml, Mbox, Attachments };

/// The kind of a scope without its data.
enum class ExportScopeKind { Selection, Folder, Archive };

/// "eml", "mbox", "attachments".
[[nodiscard]] constexpr std::string_view export_format_text(ExportFormat format) noexcept {
  switch (format) {
    case ExportFormat::Eml:
      return "eml";
    case ExportFormat::Mbox:
      return "mbox";
    case ExportFormat::Attachments:
      return "attachments";
  }
  return "eml";
}

/// "selection", "folder", "archive".
[[nodiscard]] constexpr std::string_view export_scope_kind_text(ExportScopeKind kind) noexcept {
  switch (kind) {
    case ExportScopeKind::Selection:
      return "selection";
    case ExportScopeKind::Folder:
      return "folder";
    case ExportScopeKind::Archive:
      return "archive";
  }
  return "archive";
}

}  // namespace service
