// folder_tree.cpp - the tree walk: top of hierarchy first, then every folder not placed yet.
#include "folders/folder_tree.hpp"

#include <unordered_set>

#include "folder_order.hpp"
#include "folders/folder_kind.hpp"
#include "initial_folder.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

/// The working state of one build, dropped when it ends.
class TreeBuilder {
 public:
  TreeBuilder(const std::map<std::uint32_t, archive::FolderEntry>& folders,
              const std::unordered_map<std::uint32_t, std::uint64_t>& item_counts, const MakeFolderId& make_id)
      : folders_(folders), item_counts_(item_counts), make_id_(make_id), children_(sorted_children(folders)) {}

  FolderTree build(std::uint32_t root) {
    FolderTree tree;
    // The top itself is kept out of the first walk, so that a cycle through it cannot place
    // it below its own children; the second walk places it.
    visited_.insert(root);
    if (const auto below = children_.find(root); below != children_.end()) {
      for (const std::uint32_t child : below->second) {
        if (auto node = build_node(child, {}, 0)) tree.nodes.push_back(std::move(*node));
      }
    }
    visited_.erase(root);
    for (const auto& [nid, entry] : folders_) {
      if (visited_.contains(nid)) continue;
      if (auto node = build_node(nid, {}, 0)) tree.nodes.push_back(std::move(*node));
    }
    tree.initial_folder = choose_initial_folder(visit_order_, index_);
    tree.folder_index = std::move(index_);
    return tree;
  }

 private:
  /// The node of `nid` with the children not placed yet; none when `nid` is too deep (it is
  /// placed later, at the top), placed already, or no folder. Recursion ends at
  /// `kMaxFolderDepth`, and the visited set stops cycles.
  std::optional<FolderNode> build_node(std::uint32_t nid, const std::vector<std::string>& parent_path,
                                       std::uint32_t depth) {
    if (depth > kMaxFolderDepth) return std::nullopt;
    if (!visited_.insert(nid).second) return std::nullopt;
    const auto found = folders_.find(nid);
    if (found == folders_.end()) return std::nullopt;
    const archive::FolderEntry& entry = found->second;

    FolderNode node;
    node.name = text::trim_white_space(entry.display_name).empty() ? std::string(kUnnamedFolder) : entry.display_name;
    node.path = parent_path;
    node.path.push_back(node.name);
    node.kind = folder_kind_from_class(entry.container_class);
    if (const auto count = item_counts_.find(nid); count != item_counts_.end()) node.item_count = count->second;
    index_.insert_or_assign(nid, FolderInfo{node.name, node.path, node.item_count, nid, node.kind});
    visit_order_.push_back(nid);

    if (const auto below = children_.find(nid); below != children_.end()) {
      for (const std::uint32_t child : below->second) {
        if (auto built = build_node(child, node.path, depth + 1)) node.children.push_back(std::move(*built));
      }
    }
    node.id = make_id_(nid);
    return node;
  }

  const std::map<std::uint32_t, archive::FolderEntry>& folders_;
  const std::unordered_map<std::uint32_t, std::uint64_t>& item_counts_;
  const MakeFolderId& make_id_;
  const ChildrenMap children_;
  std::unordered_set<std::uint32_t> visited_;
  std::vector<std::uint32_t> visit_order_;
  FolderIndex index_;
};

}  // namespace

FolderTree build_folder_tree(const std::map<std::uint32_t, archive::FolderEntry>& folders,
                             const std::unordered_map<std::uint32_t, std::uint64_t>& item_counts, std::uint32_t root,
                             const MakeFolderId& make_id) {
  return TreeBuilder(folders, item_counts, make_id).build(root);
}

FolderTree build_folder_tree(archive::ArchiveSource& source, const MakeFolderId& make_id) {
  const std::uint32_t root = source.ipm_subtree_root().value_or(kRootFolderNid);
  return build_folder_tree(source.folders(), source.item_counts(), root, make_id);
}

}  // namespace service
