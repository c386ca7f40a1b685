// folder_order.hpp - which folders are children of which, each parent's children in the order
// the page lists them.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "archive/source/archive_source.hpp"

namespace service {

/// Node id of a parent -> node ids of its child folders.
using ChildrenMap = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;

/// The children of every parent named in `folders` (a parent outside the table included; a
/// folder that is its own parent is nobody's child), each list sorted by display name under
/// full Unicode lower-casing, compared as UTF-8 bytes, then by node id. The stored name decides,
/// so nameless folders come first and leading spaces count.
[[nodiscard]] ChildrenMap sorted_children(const std::map<std::uint32_t, archive::FolderEntry>& folders);

}  // namespace service
