// btree_writer.hpp - writes a whole node or block B-tree, leaves first, then each level of
// intermediate pages up to one root, and says where every page and leaf entry landed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pff/format.hpp"
#include "pst_writer/archive_output.hpp"
#include "pst_writer/bytes.hpp"
#include "pst_writer/ids.hpp"

namespace pst_writer {

/// How full the pages of one tree are. Small numbers give deep trees with few entries.
struct TreeShape {
  std::size_t leaf_entries = 0;          // entries per leaf page; 0: as many as fit
  std::size_t intermediate_entries = 0;  // entries per intermediate page; 0: as many as fit
  /// Single-entry intermediate pages stacked above the natural root (to test depth limits).
  unsigned extra_root_levels = 0;
};

/// Where one page landed.
struct PagePlacement {
  pff::Bid bid = 0;
  std::uint64_t ib = 0;
  std::uint8_t level = 0;  // 0 for leaves
  std::size_t entry_count = 0;
  std::uint64_t first_key = 0;
};

/// Where a whole tree landed.
struct TreeLayout {
  /// levels[0] holds the leaves in key order, levels.back() the root alone.
  std::vector<std::vector<PagePlacement>> levels;
  pff::BlockRef root;
  /// File offset of each leaf entry, in the order of the entries given to `write_btree`.
  std::vector<std::uint64_t> entry_offsets;

  [[nodiscard]] const PagePlacement& root_page() const { return levels.back().front(); }
  [[nodiscard]] const std::vector<PagePlacement>& leaves() const { return levels.front(); }
};

/// Writes a B-tree of `page_type` whose leaf entries are `leaf_bytes` (entries of
/// `leaf_entry_size` bytes, in key order, with `keys` their keys). Pages are page-aligned.
/// REQUIRES: keys.size() * leaf_entry_size == leaf_bytes.size(); page capacities of at least 1,
/// and at least 2 for intermediate pages when there is more than one leaf.
[[nodiscard]] TreeLayout write_btree(ArchiveOutput& out, const pff::PageLayout& layout, std::uint8_t page_type,
                                     std::size_t leaf_entry_size, std::span<const std::uint64_t> keys,
                                     std::span<const std::uint8_t> leaf_bytes, const TreeShape& shape,
                                     BidAllocator& bids);

}  // namespace pst_writer
