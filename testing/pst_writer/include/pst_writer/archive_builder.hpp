// archive_builder.hpp - describes a small archive at the node-database level (blocks, data
// trees, subnode trees, nodes, header) and builds it in memory as a `FileImage`.
//
// This is the bottom layer of the test writer: heaps, property and table contexts and the
// folder/message layers above it produce node data bytes (or ready-split data blocks) and
// subnode entries, and hand them to this builder.
//
// Block ids are handed out as the format does (see ids.hpp). Blocks are laid out in the order
// they were added, then the block B-tree, then the node B-tree; the header comes last, with
// both checksums right unless `options.header` asks otherwise.
//
//   ArchiveBuilder builder({.format = pff::PstFormat::Unicode, .crypt_byte = 1});
//   const pff::Bid data = builder.add_data(bytes);             // one block, or an XBLOCK tree
//   builder.add_node({.nid = 0x24, .bid_data = data, .nid_parent = 0x122});
//   FileImage image = builder.build();
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pff/format.hpp"
#include "pff/nodes.hpp"
#include "pst_writer/block_format.hpp"
#include "pst_writer/btree_writer.hpp"
#include "pst_writer/file_image.hpp"
#include "pst_writer/header_format.hpp"
#include "pst_writer/ids.hpp"

namespace pst_writer {

struct ArchiveOptions {
  pff::PstFormat format = pff::PstFormat::Unicode;
  /// bCryptMethod: 0 none, 1 permute, 2 cyclic; data blocks are encoded by it. Any other value
  /// is written as it is and blocks are stored unencoded.
  std::uint8_t crypt_byte = 0;
  TreeShape node_tree;
  TreeShape block_tree;
  /// Data bytes per block when `add_data` splits node data; 0: the format's largest.
  std::size_t max_block_data = 0;
  /// Children per XBLOCK/XXBLOCK written by `add_data`; 0: as many as fit.
  std::size_t data_tree_fanout = 0;
  /// Entries per SLBLOCK written by `add_subnode_tree`; 0: as many as fit.
  std::size_t subnode_leaf_fanout = 0;
  /// 4 KiB format only: store every data block as a zlib stream, as if each block had asked
  /// for it (internal blocks never are compressed).
  bool zlib_data_blocks = false;
  HeaderFields header;
};

class ArchiveBuilder {
 public:
  explicit ArchiveBuilder(ArchiveOptions options = {});

  [[nodiscard]] const ArchiveOptions& options() const noexcept { return options_; }
  [[nodiscard]] const pff::PageLayout& page_layout() const noexcept { return pff::layout_for(options_.format); }
  /// The allocator, for tests that need an id before the block exists (a tree that loops).
  [[nodiscard]] BidAllocator& bids() noexcept { return bids_; }

  // --- Single blocks ------------------------------------------------------------------------
  /// A data block with a new id; returns the id.
  pff::Bid add_block(std::span<const std::uint8_t> data, const BlockStorage& storage = {});
  /// An internal block (bit 1 set) with a new id; returns the id.
  pff::Bid add_internal_block(std::span<const std::uint8_t> body);
  /// A block under an id the caller chose (from `bids()`, or any value for damage tests).
  void add_block_as(pff::Bid bid, std::span<const std::uint8_t> data, const BlockStorage& storage = {});
  /// An extra block B-tree entry that no written block backs (or that contradicts one).
  void add_block_entry(const pff::BbtEntry& entry);

  // --- Node data and subnode trees ------------------------------------------------------------
  /// Stores node data: one block when it fits, else data blocks under an XBLOCK, or XBLOCKs
  /// under an XXBLOCK. Returns the top block's id. REQUIRES: it fits two levels.
  pff::Bid add_data(std::span<const std::uint8_t> data, const BlockStorage& storage = {});
  /// Stores node data that is already split into blocks (a heap's pages, say), under an XBLOCK
  /// or XXBLOCK when there is more than one.
  pff::Bid add_data_blocks(std::span<const Bytes> blocks, const BlockStorage& storage = {});
  /// Builds a subnode tree: one SLBLOCK when the entries fit, else SLBLOCKs under an SIBLOCK.
  /// Entries are sorted by node id. Returns the top block's id (0 for no entries).
  pff::Bid add_subnode_tree(std::vector<SubnodeEntry> entries);

  // --- Nodes ----------------------------------------------------------------------------------
  /// A node B-tree entry. Entries are sorted by node id when built; equal ids keep the order in
  /// which they were added.
  void add_node(const pff::NbtEntry& node);

  /// Lays the archive out and returns it with its layout map.
  [[nodiscard]] FileImage build() const;

 private:
  struct PendingBlock {
    pff::Bid bid;
    Bytes data;
    BlockStorage storage;
  };

  pff::Bid add_tree_over(std::vector<pff::Bid> children, std::vector<std::uint32_t> sizes);

  ArchiveOptions options_;
  BlockLimits limits_;
  BidAllocator bids_;
  std::vector<PendingBlock> blocks_;
  std::vector<pff::BbtEntry> extra_block_entries_;
  std::vector<pff::NbtEntry> nodes_;
};

}  // namespace pst_writer
