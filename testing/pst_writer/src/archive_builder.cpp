// archive_builder.cpp - laying out a described archive in memory.
#include "pst_writer/archive_builder.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "pst_writer/archive_output.hpp"
#include "pst_writer/page_format.hpp"

namespace pst_writer {
namespace {

std::size_t or_default(std::size_t asked, std::size_t fallback) { return asked == 0 ? fallback : asked; }

/// Where the first block goes: past the header, on a page boundary.
std::uint64_t first_block_offset(const pff::PageLayout& layout) {
  return round_up(pff::header::kSize, layout.page_size);
}

}  // namespace

ArchiveBuilder::ArchiveBuilder(ArchiveOptions options)
    : options_(std::move(options)), limits_(block_limits(pff::layout_for(options_.format))) {
  limits_.max_data = or_default(options_.max_block_data, limits_.max_data);
  limits_.xblock_entries = or_default(options_.data_tree_fanout, limits_.xblock_entries);
  limits_.slblock_entries = or_default(options_.subnode_leaf_fanout, limits_.slblock_entries);
}

pff::Bid ArchiveBuilder::add_block(std::span<const std::uint8_t> data, const BlockStorage& storage) {
  const pff::Bid bid = bids_.next_data();
  add_block_as(bid, data, storage);
  return bid;
}

pff::Bid ArchiveBuilder::add_internal_block(std::span<const std::uint8_t> body) {
  const pff::Bid bid = bids_.next_internal();
  add_block_as(bid, body);
  return bid;
}

void ArchiveBuilder::add_block_as(pff::Bid bid, std::span<const std::uint8_t> data, const BlockStorage& storage) {
  blocks_.push_back(PendingBlock{bid, Bytes(data.begin(), data.end()), storage});
}

void ArchiveBuilder::add_block_entry(const pff::BbtEntry& entry) { extra_block_entries_.push_back(entry); }

pff::Bid ArchiveBuilder::add_tree_over(std::vector<pff::Bid> children, std::vector<std::uint32_t> sizes) {
  const std::size_t fanout = limits_.xblock_entries;
  // Level 1: XBLOCKs over the data blocks.
  std::vector<pff::Bid> xblocks;
  std::vector<std::uint32_t> xsizes;
  for (std::size_t first = 0; first < children.size(); first += fanout) {
    const std::size_t count = std::min(fanout, children.size() - first);
    const std::span<const pff::Bid> group(children.data() + first, count);
    const std::uint32_t total =
        std::accumulate(sizes.begin() + static_cast<std::ptrdiff_t>(first),
                        sizes.begin() + static_cast<std::ptrdiff_t>(first + count), std::uint32_t{0});
    xblocks.push_back(add_internal_block(make_data_tree_block(1, group, total)));
    xsizes.push_back(total);
  }
  if (xblocks.size() == 1) return xblocks.front();
  if (xblocks.size() > fanout) throw std::length_error("pst_writer: node data needs more than two tree levels");
  const std::uint32_t total = std::accumulate(xsizes.begin(), xsizes.end(), std::uint32_t{0});
  return add_internal_block(make_data_tree_block(2, xblocks, total));
}

pff::Bid ArchiveBuilder::add_data(std::span<const std::uint8_t> data, const BlockStorage& storage) {
  if (data.size() <= limits_.max_data) return add_block(data, storage);
  std::vector<Bytes> pieces;
  for (std::size_t first = 0; first < data.size(); first += limits_.max_data) {
    const auto piece = data.subspan(first, std::min(limits_.max_data, data.size() - first));
    pieces.emplace_back(piece.begin(), piece.end());
  }
  return add_data_blocks(pieces, storage);
}

pff::Bid ArchiveBuilder::add_data_blocks(std::span<const Bytes> blocks, const BlockStorage& storage) {
  if (blocks.size() == 1) return add_block(blocks.front(), storage);
  std::vector<pff::Bid> children;
  std::vector<std::uint32_t> sizes;
  for (const Bytes& block : blocks) {
    children.push_back(add_block(block, storage));
    sizes.push_back(static_cast<std::uint32_t>(block.size()));
  }
  return add_tree_over(std::move(children), std::move(sizes));
}

pff::Bid ArchiveBuilder::add_subnode_tree(std::vector<SubnodeEntry> entries) {
  if (entries.empty()) return 0;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SubnodeEntry& a, const SubnodeEntry& b) { return a.nid < b.nid; });
  const std::size_t fanout = limits_.slblock_entries;
  if (entries.size() <= fanout) return add_internal_block(make_slblock(entries));
  std::vector<SubnodeChild> children;
  for (std::size_t first = 0; first < entries.size(); first += fanout) {
    const std::span<const SubnodeEntry> group(entries.data() + first, std::min(fanout, entries.size() - first));
    children.push_back(SubnodeChild{group.front().nid, add_internal_block(make_slblock(group))});
  }
  if (children.size() > limits_.siblock_entries) throw std::length_error("pst_writer: too many subnodes");
  return add_internal_block(make_siblock(children));
}

void ArchiveBuilder::add_node(const pff::NbtEntry& node) { nodes_.push_back(node); }

FileImage ArchiveBuilder::build() const {
  const pff::PageLayout& pages = page_layout();
  BidAllocator page_bids = bids_;  // pages draw from the page counter; a copy keeps build() const
  ArchiveOutput out = ArchiveOutput::in_memory();
  out.tail().resize(static_cast<std::size_t>(first_block_offset(pages)), 0);

  LayoutMap map;
  map.format = options_.format;
  map.page_layout = &pages;

  std::vector<pff::BbtEntry> block_entries;
  for (const PendingBlock& block : blocks_) {
    out.pad_to(pages.block_alignment);
    const std::uint64_t ib = out.position();
    BlockStorage storage = block.storage;
    if (options_.zlib_data_blocks && !pff::bid_is_internal(block.bid)) storage.zlib = true;
    const std::uint16_t cb = append_block(out.tail(), block.data, block.bid, ib, options_.crypt_byte, pages, storage);
    const std::uint64_t on_disk = pages.block_size_on_disk(cb);
    map.blocks.insert_or_assign(pff::bid_key(block.bid),
                                BlockPlacement{block.bid, ib, cb, on_disk, ib + on_disk - pages.block_trailer_size});
    block_entries.push_back(pff::BbtEntry{block.bid, ib, cb, 1});
  }
  block_entries.insert(block_entries.end(), extra_block_entries_.begin(), extra_block_entries_.end());
  std::stable_sort(block_entries.begin(), block_entries.end(), [](const pff::BbtEntry& a, const pff::BbtEntry& b) {
    return pff::bid_key(a.bid) < pff::bid_key(b.bid);
  });

  std::vector<pff::NbtEntry> nodes = nodes_;
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const pff::NbtEntry& a, const pff::NbtEntry& b) { return a.nid < b.nid; });

  std::vector<std::uint64_t> keys;
  Bytes entries;
  for (const pff::BbtEntry& entry : block_entries) {
    keys.push_back(entry.bid);
    append_block_leaf_entry(entries, entry);
  }
  map.block_tree = write_btree(out, pages, pff::page::kBlockBtree, kBlockLeafEntrySize, keys, entries,
                               options_.block_tree, page_bids);
  for (std::size_t i = 0; i < block_entries.size(); ++i) {
    map.block_entries.insert_or_assign(pff::bid_key(block_entries[i].bid), map.block_tree.entry_offsets[i]);
  }

  keys.clear();
  entries.clear();
  for (const pff::NbtEntry& node : nodes) {
    keys.push_back(node.nid);
    append_node_leaf_entry(entries, node);
  }
  map.node_tree =
      write_btree(out, pages, pff::page::kNodeBtree, kNodeLeafEntrySize, keys, entries, options_.node_tree, page_bids);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    map.node_entries.insert_or_assign(nodes[i].nid, map.node_tree.entry_offsets[i]);

  map.file_size = out.position();
  const HeaderFacts facts{map.file_size,          map.node_tree.root,    map.block_tree.root,
                          page_bids.peek_block(), page_bids.peek_page(), options_.crypt_byte};
  out.write_at(0, make_header(options_.format, options_.header, facts));
  return FileImage(out.take_image(), std::move(map));
}

}  // namespace pst_writer
