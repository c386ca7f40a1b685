// folder_scope.cpp - walking a folder's subfolders breadth-first for an export scope.
#include "export/folder_scope.hpp"

#include <map>
#include <unordered_set>

namespace service {

// Collects the item ids of a folder, and on request of the folders below it, in the order the
// folders are reached. The `folders` list is both the queue of the walk and its result. `access`
// lives until the return, so the table and the item lists are read under one hold of the source.
FolderScope folder_scope_items(SharedSource& shared, std::uint32_t folder, bool include_subfolders) {
  ForegroundAccess access(shared);
  archive::ArchiveSource& source = access.source();
  const auto& table = source.folders();

  std::vector<std::uint32_t> folders{folder};
  if (include_subfolders) {
    std::multimap<std::uint32_t, std::uint32_t> children;  // parent -> child, children in nid order
    for (const auto& [nid, entry] : table) {
      if (entry.parent_nid != nid) children.emplace(entry.parent_nid, nid);
    }
    std::unordered_set<std::uint32_t> listed{folder};
    // Goes by index because `push_back` may reallocate the vector; the size is read anew each
    // round, so folders added here get their turn.
    for (std::size_t next = 0; next < folders.size(); ++next) {
      const auto [first, last] = children.equal_range(folders[next]);
      for (auto child = first; child != last; ++child) {
        // If 5 and 7 name each other as parent, a walk from 5 adds 7, then finds 5 already listed
        // and ends.
        if (listed.insert(child->second).second) folders.push_back(child->second);
      }
    }
  }

  FolderScope scope;
  for (const std::uint32_t nid : folders) {
    const auto items = source.folder_item_ids(nid);
    scope.items.insert(scope.items.end(), items.begin(), items.end());
  }
  if (const auto entry = table.find(folder); entry != table.end()) scope.name = entry->second.display_name;
  return scope;
}

}  // namespace service
