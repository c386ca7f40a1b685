// folder_node.hpp - one folder of the tree an open hands to the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/folders/folder_info.hpp"

namespace service {

/// One folder as the page sees it.
struct FolderNode {
  /// The folder's item id, made from its node id when the tree was built.
  std::string id;
  /// The display name as stored, or "(unnamed folder)" when that is empty or only white space.
  std::string name;
  /// The names from the top-level node of this branch down to this folder, this one included.
  std::vector<std::string> path;
  FolderKind kind = FolderKind::Mail;
  /// Items whose parent is this folder (the stored content count is not trusted).
  std::uint64_t item_count = 0;
  /// Child folders in folder order: lower-cased display name, then node id.
  std::vector<FolderNode> children;

  friend bool operator==(const FolderNode&, const FolderNode&) = default;
};

}  // namespace service
