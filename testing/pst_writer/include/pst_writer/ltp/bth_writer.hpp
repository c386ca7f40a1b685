// bth_writer.hpp - writes a B-tree on heap: leaf pages of records, index pages above them up to
// one root, and the 8-byte header, all as allocations of one heap.
//
// Records are given in key order, each key then entry. A leaf page holds `leaf_records`
// records; an index page holds `index_records` (key of the child's first record, child hid)
// pairs. Each level above the leaves groups the pages below until one is left; `extra_levels`
// stacks single-child index pages above that root. No records gives hidRoot 0 and no pages.
//
//   const BthLayout tree = write_bth(heap, {.key_size = 2, .entry_size = 6}, records, {.leaf_records = 4});
//   heap.set_user_root(tree.header);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pst_writer/bytes.hpp"
#include "pst_writer/ltp/heap_writer.hpp"

namespace pst_writer::ltp {

struct BthWidths {
  std::uint8_t key_size = 2;    // cbKey
  std::uint8_t entry_size = 6;  // cbEnt
};

struct BthShape {
  std::size_t leaf_records = 0;   // records per leaf page; 0: as many as fit an allocation
  std::size_t index_records = 0;  // entries per index page; 0: as many as fit an allocation
  unsigned extra_levels = 0;      // single-child index pages stacked on the natural root
};

/// Where a written B-tree landed.
struct BthLayout {
  std::uint32_t header = 0;  // hid of the 8-byte header
  std::uint32_t root = 0;    // hidRoot; 0 for an empty tree
  std::uint8_t index_levels = 0;
  /// levels[0] holds the leaf pages in key order, levels.back() the root alone (empty tree: none).
  std::vector<std::vector<std::uint32_t>> levels;
};

/// Writes the tree into `heap`. REQUIRES: every record is key_size + entry_size bytes, page
/// capacities of at least 1 (and at least 2 per index page when there is more than one page).
BthLayout write_bth(HeapWriter& heap, BthWidths widths, std::span<const Bytes> records, const BthShape& shape = {});

/// The 8 header bytes: bType 0xB5, cbKey, cbEnt, bIdxLevels, hidRoot.
[[nodiscard]] Bytes make_bth_header(BthWidths widths, std::uint8_t index_levels, std::uint32_t root);

}  // namespace pst_writer::ltp
