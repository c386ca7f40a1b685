// export_scope.cpp - the kind and the shown label of an export scope.
#include "service/export/export_scope.hpp"

#include <fmt/format.h>

namespace service {

// Classifies an export scope by the alternative it holds and builds the label texts for selections
// and folders. A scope that is neither of those two counts as the whole archive.
ExportScopeKind export_scope_kind(const ExportScope& scope) noexcept {
  if (std::holds_alternative<ExportScopeFolder>(scope)) return ExportScopeKind::Folder;
  if (std::holds_alternative<ExportScopeSelection>(scope)) return ExportScopeKind::Selection;
  return ExportScopeKind::Archive;
}

// Only a count of 1 takes the singular; 0 gives "0 selected emails".
std::string selection_scope_label(std::size_t count) {
  if (count == 1) return "1 selected email";
  return fmt::format("{} selected emails", count);
}

std::string folder_scope_label(std::string_view folder_name, bool include_subfolders) {
  return fmt::format("folder {}{}", folder_name.empty() ? std::string_view("(unnamed)") : folder_name,
                     include_subfolders ? " and its subfolders" : "");
}

}  // namespace service
