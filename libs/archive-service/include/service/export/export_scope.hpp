// export_scope.hpp - what a bulk export covers, as the page asks for it, and how the scope is
// named for the user.
//
//   service::ExportScope scope = service::ExportScopeFolder{.folder_id = "1.290", .include_subfolders = true};
//   svc.start_export(service::ExportFormat::Mbox, scope, "/home/ann/Export");
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/export/export_kinds.hpp"

namespace service {

/// Every item of the archive.
struct ExportScopeArchive {
  friend bool operator==(const ExportScopeArchive&, const ExportScopeArchive&) = default;
};

/// The items of one folder (an item id text), and optionally of every folder below it.
struct ExportScopeFolder {
  std::string folder_id;
  bool include_subfolders = false;
  friend bool operator==(const ExportScopeFolder&, const ExportScopeFolder&) = default;
};

/// The items the user selected, as item id texts, in their order; repeats are kept.
struct ExportScopeSelection {
  std::vector<std::string> ids;
  friend bool operator==(const ExportScopeSelection&, const ExportScopeSelection&) = default;
};

using ExportScope = std::variant<ExportScopeArchive, ExportScopeFolder, ExportScopeSelection>;

[[nodiscard]] ExportScopeKind export_scope_kind(const ExportScope& scope) noexcept;

/// "the whole archive".
inline constexpr std::string_view kWholeArchiveLabel = "the whole archive";

/// "1 selected email", "{} selected emails".
[[nodiscard]] std::string selection_scope_label(std::size_t count);

/// "folder {}{}": the folder's name, "(unnamed)" for an empty one, then " and its subfolders"
/// when those are included.
[[nodiscard]] std::string folder_scope_label(std::string_view folder_name, bool include_subfolders);

}  // namespace service
