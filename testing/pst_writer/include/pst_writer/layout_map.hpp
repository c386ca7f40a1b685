// layout_map.hpp - where everything of a written archive landed, so that tests compute the
// offset of the one field they damage instead of hard-coding it.
#pragma once

#include <cstdint>
#include <map>

#include "pff/format.hpp"
#include "pst_writer/btree_writer.hpp"

namespace pst_writer {

/// Where one block landed.
struct BlockPlacement {
  pff::Bid bid = 0;
  std::uint64_t ib = 0;            // offset of its first stored byte
  std::uint16_t cb = 0;            // stored bytes (what the block B-tree entry says)
  std::uint64_t size_on_disk = 0;  // cb + trailer, rounded up to the alignment
  std::uint64_t trailer_offset = 0;
};

struct LayoutMap {
  pff::PstFormat format = pff::PstFormat::Unicode;
  const pff::PageLayout* page_layout = &pff::kUnicodeLayout;
  std::uint64_t file_size = 0;
  TreeLayout node_tree;
  TreeLayout block_tree;
  std::map<pff::Bid, BlockPlacement> blocks;        // keyed by bid with bit 0 cleared
  std::map<pff::Nid, std::uint64_t> node_entries;   // file offset of each node's leaf entry
  std::map<pff::Bid, std::uint64_t> block_entries;  // file offset of each block's leaf entry

  /// REQUIRES: the archive has that block / node (else std::out_of_range).
  [[nodiscard]] const BlockPlacement& block(pff::Bid bid) const { return blocks.at(pff::bid_key(bid)); }
  [[nodiscard]] std::uint64_t node_entry(pff::Nid nid) const { return node_entries.at(nid); }
  [[nodiscard]] std::uint64_t block_entry(pff::Bid bid) const { return block_entries.at(pff::bid_key(bid)); }
  [[nodiscard]] const pff::PageLayout& pages() const noexcept { return *page_layout; }
};

}  // namespace pst_writer
