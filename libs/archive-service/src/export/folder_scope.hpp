// folder_scope.hpp - the items of a folder, and optionally of all folders below it, for exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/shared_source.hpp"

namespace service {

struct FolderScope {
  std::vector<std::uint32_t> items;
  /// The folder's stored display name; empty when the folder is not in the folder table.
  std::string name;
};

/// The items of `folder` and, with `include_subfolders`, of its subfolders breadth-first (each
/// folder once, children in ascending node id order, so a parent cycle ends the walk). Reads
/// under the shared source's lock as a foreground reader. Never fails.
[[nodiscard]] FolderScope folder_scope_items(SharedSource& shared, std::uint32_t folder, bool include_subfolders);

}  // namespace service
