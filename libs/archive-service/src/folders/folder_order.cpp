// folder_order.cpp - the children map and the folder sort key.
#include "folder_order.hpp"

#include <algorithm>
#include <string>

#include "text/lower_case.hpp"

namespace service {

ChildrenMap sorted_children(const std::map<std::uint32_t, archive::FolderEntry>& folders) {
  ChildrenMap children;
  // The folder table is ordered by node id, so each list starts out in node id order.
  for (const auto& [nid, entry] : folders) {
    if (entry.parent_nid != nid) children[entry.parent_nid].push_back(nid);
  }
  // Lower-cased once per folder rather than once per comparison.
  std::unordered_map<std::uint32_t, std::string> keys;
  for (auto& [parent, list] : children) {
    if (list.size() < 2) continue;
    for (const std::uint32_t nid : list) keys.emplace(nid, text::full_lower_case(folders.at(nid).display_name));
    // std::string compares its chars as unsigned bytes, so this is UTF-8 byte order.
    std::ranges::sort(list, [&keys](std::uint32_t a, std::uint32_t b) {
      const int order = keys.at(a).compare(keys.at(b));
      return order != 0 ? order < 0 : a < b;
    });
  }
  return children;
}

}  // namespace service
