// folder_tree.hpp - the archive's flat folder table turned into the tree the page shows, the
// folder index later calls consult, and the folder the page opens first.
//
// Every folder of the table gets exactly one node, however damaged its parent links are:
// folders below the store's top of hierarchy come first, and whatever that walk could not place
// (the root folder, folders whose parent is missing, parent cycles, branches cut at
// `kMaxFolderDepth`) heads further top-level branches. Nothing here can fail.
//
//   auto tree = service::build_folder_tree(source, [&](std::uint32_t nid) { return format_item_id(generation, nid); });
//   archive->folder_index = std::move(tree.folder_index);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "service/folders/folder_info.hpp"
#include "service/folders/folder_node.hpp"

namespace service {

/// The name shown for a folder whose display name is empty or only white space.
inline constexpr std::string_view kUnnamedFolder = "(unnamed folder)";
/// Deepest level below a top-level node (depth 0); a branch holds at most 65 levels.
inline constexpr std::uint32_t kMaxFolderDepth = 64;
/// The root folder of every archive, the top when the store names no top of hierarchy.
inline constexpr std::uint32_t kRootFolderNid = 0x122;

struct FolderTree {
  std::vector<FolderNode> nodes;
  /// The folder the page shows first: the first inbox with items in tree order, else the first
  /// folder with items; none when no folder has items.
  std::optional<std::uint32_t> initial_folder;
  /// Every folder that got a node.
  FolderIndex folder_index;
};

/// Makes a folder's item id from its node id.
using MakeFolderId = std::function<std::string(std::uint32_t)>;

/// service::build_folder_tree
///
/// The tree of the folders of `source`, just opened: the top is the store's top of hierarchy
/// when it names a folder, else `kRootFolderNid`. `make_id` gives each node's id.
[[nodiscard]] FolderTree build_folder_tree(archive::ArchiveSource& source, const MakeFolderId& make_id);

/// service::build_folder_tree
///
/// The same over the folder table itself: `folders` (name, parent and class are used),
/// `item_counts` by parent node id, and the node id of the top. For callers and tests that
/// hold the table without an open archive.
[[nodiscard]] FolderTree build_folder_tree(const std::map<std::uint32_t, archive::FolderEntry>& folders,
                                           const std::unordered_map<std::uint32_t, std::uint64_t>& item_counts,
                                           std::uint32_t root, const MakeFolderId& make_id);

}  // namespace service
