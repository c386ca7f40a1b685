// item_list.cpp - first occurrences only, in the given order.
#include "archive/export/item_list.hpp"

#include <algorithm>

namespace archive {

std::vector<std::uint32_t> without_repeated_ids(std::span<const std::uint32_t> ids) {
  std::vector<std::uint32_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<bool> taken(sorted.size(), false);

  std::vector<std::uint32_t> list;
  list.reserve(sorted.size());
  for (const std::uint32_t id : ids) {
    const auto index = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), id) - sorted.begin());
    if (taken[index]) continue;
    taken[index] = true;
    list.push_back(id);
  }
  return list;
}

}  // namespace archive
