// tree_outline.hpp - folder trees written as one line of text for comparing in tests, and the
// checks every built tree must pass whatever the folder table holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "folders/folder_tree.hpp"

namespace service::testing {

/// Ids as the service makes them: generation 7, a dot, the node id in decimal.
inline std::string make_test_id(std::uint32_t nid) { return "7." + std::to_string(nid); }

inline std::uint32_t nid_of(const FolderNode& node) {
  return static_cast<std::uint32_t>(std::stoul(node.id.substr(node.id.find('.') + 1)));
}

/// "name#nid{child, child}" for each node, separated by ", ".
inline std::string outline(const std::vector<FolderNode>& nodes) {
  std::string out;
  for (const FolderNode& node : nodes) {
    if (!out.empty()) out += ", ";
    out += node.name + "#" + std::to_string(nid_of(node));
    if (!node.children.empty()) out += "{" + outline(node.children) + "}";
  }
  return out;
}

/// Walks `nodes`, checking each node against its parent and the index; counts nodes per nid.
inline void check_nodes(const std::vector<FolderNode>& nodes, const std::vector<std::string>& parent_path,
                        std::size_t level, const FolderTree& tree, std::map<std::uint32_t, int>& seen) {
  if (nodes.empty()) return;
  ASSERT_LE(level, kMaxFolderDepth);
  for (const FolderNode& node : nodes) {
    const std::uint32_t nid = nid_of(node);
    EXPECT_EQ(node.id, make_test_id(nid));
    ++seen[nid];
    std::vector<std::string> path = parent_path;
    path.push_back(node.name);
    EXPECT_EQ(node.path, path) << nid;
    const auto info = tree.folder_index.find(nid);
    ASSERT_NE(info, tree.folder_index.end()) << nid;
    EXPECT_EQ(info->second, (FolderInfo{node.name, node.path, node.item_count, nid, node.kind}));
    check_nodes(node.children, node.path, level + 1, tree, seen);
  }
}

/// Every folder of `folders` has exactly one node, consistent with its index entry, and the
/// index holds nothing else; the initial folder, if any, is a folder with items.
inline void expect_whole_tree(const FolderTree& tree, const std::map<std::uint32_t, archive::FolderEntry>& folders) {
  std::map<std::uint32_t, int> seen;
  check_nodes(tree.nodes, {}, 0, tree, seen);
  std::set<std::uint32_t> expected;
  for (const auto& [nid, entry] : folders) expected.insert(nid);
  std::set<std::uint32_t> found;
  for (const auto& [nid, count] : seen) {
    EXPECT_EQ(count, 1) << "folder " << nid << " has " << count << " nodes";
    found.insert(nid);
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(tree.folder_index.size(), expected.size());
  if (tree.initial_folder) {
    ASSERT_TRUE(tree.folder_index.contains(*tree.initial_folder));
    EXPECT_GT(tree.folder_index.at(*tree.initial_folder).item_count, 0u);
  }
}

}  // namespace service::testing
