// synthetic_archive.cpp - the streamed large-archive writer.
#include "pst_writer/synthetic_archive.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "pff/nodes.hpp"
#include "pst_writer/archive_output.hpp"
#include "pst_writer/block_format.hpp"
#include "pst_writer/btree_writer.hpp"
#include "pst_writer/header_format.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/page_format.hpp"

namespace pst_writer {
namespace {

constexpr std::size_t kPatternSize = std::size_t{1} << 16;
constexpr std::uint32_t kFirstFolderIndex = 0x400;
constexpr std::uint32_t kFirstItemIndex = 0x10000;

/// One fixed pseudo-random pattern (xorshift), twice over so any window of it is contiguous.
const std::vector<std::uint8_t>& pattern() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out(2 * kPatternSize);
    std::uint32_t state = 0x9E3779B9u;
    for (std::size_t i = 0; i < kPatternSize; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      out[i] = out[i + kPatternSize] = static_cast<std::uint8_t>(state >> 24);
    }
    return out;
  }();
  return bytes;
}

std::size_t pattern_start(pff::Nid nid) noexcept { return (std::size_t{nid} * 7919u) % kPatternSize; }

/// Streams blocks into the output and keeps their block B-tree entries.
class BlockStream {
 public:
  BlockStream(ArchiveOutput& out, const pff::PageLayout& layout, std::uint8_t crypt_byte, BidAllocator& bids,
              SyntheticArchiveCounts& counts)
      : out_(out), layout_(layout), crypt_byte_(crypt_byte), bids_(bids), counts_(counts) {}

  pff::Bid write(std::span<const std::uint8_t> data, bool internal) {
    const pff::Bid bid = internal ? bids_.next_internal() : bids_.next_data();
    out_.pad_to(layout_.block_alignment);
    const std::uint64_t ib = out_.position();
    const std::uint16_t cb = append_block(out_.tail(), data, bid, ib, crypt_byte_, layout_);
    out_.commit();
    entries_.push_back(pff::BbtEntry{bid, ib, cb, 1});
    ++(internal ? counts_.internal_blocks : counts_.data_blocks);
    return bid;
  }

  /// Node data from the pattern window `data`, split into blocks of `block_size`.
  pff::Bid write_data(std::span<const std::uint8_t> data, std::size_t block_size, std::size_t fanout) {
    if (data.size() <= block_size) return write(data, false);
    std::vector<pff::Bid> xblocks;
    std::vector<pff::Bid> children;
    std::uint32_t xtotal = 0;
    const auto close_xblock = [&] {
      xblocks.push_back(write(make_data_tree_block(1, children, xtotal), true));
      children.clear();
      xtotal = 0;
    };
    for (std::size_t first = 0; first < data.size(); first += block_size) {
      const auto piece = data.subspan(first, std::min(block_size, data.size() - first));
      children.push_back(write(piece, false));
      xtotal += static_cast<std::uint32_t>(piece.size());
      if (children.size() == fanout) close_xblock();
    }
    if (!children.empty()) close_xblock();
    if (xblocks.size() == 1) return xblocks.front();
    if (xblocks.size() > fanout) throw std::length_error("pst_writer: synthetic item too large for two levels");
    return write(make_data_tree_block(2, xblocks, static_cast<std::uint32_t>(data.size())), true);
  }

  std::vector<pff::BbtEntry>& entries() noexcept { return entries_; }

 private:
  ArchiveOutput& out_;
  const pff::PageLayout& layout_;
  std::uint8_t crypt_byte_;
  BidAllocator& bids_;
  SyntheticArchiveCounts& counts_;
  std::vector<pff::BbtEntry> entries_;
};

/// A small opaque node body naming the node, so that each one differs.
Bytes small_body(pff::Nid nid) {
  Bytes body(64, 0);
  put_le(std::span<std::uint8_t>(body), 0, nid);
  std::copy_n(pattern().begin() + static_cast<std::ptrdiff_t>(pattern_start(nid)), 60, body.begin() + 4);
  return body;
}

}  // namespace

pff::Nid synthetic_item_nid(std::uint32_t index) noexcept {
  return make_nid(pff::node_type::kNormalMessage, kFirstItemIndex + index);
}

pff::Nid synthetic_folder_nid(std::uint32_t index) noexcept {
  return make_nid(pff::node_type::kNormalFolder, kFirstFolderIndex + index);
}

Bytes synthetic_item_data(pff::Nid nid, std::size_t size) {
  Bytes out;
  out.reserve(size);
  std::size_t start = pattern_start(nid);
  while (out.size() < size) {
    const std::size_t run = std::min(size - out.size(), kPatternSize);
    out.insert(out.end(), pattern().begin() + static_cast<std::ptrdiff_t>(start),
               pattern().begin() + static_cast<std::ptrdiff_t>(start + run));
    start = 0;
  }
  return out;
}

std::expected<SyntheticArchiveCounts, std::string> write_synthetic_archive(const std::filesystem::path& path,
                                                                           const SyntheticArchiveOptions& options) {
  auto opened = ArchiveOutput::to_file(path);
  if (!opened) return std::unexpected(opened.error());
  ArchiveOutput& out = *opened;
  const pff::PageLayout& layout = pff::layout_for(options.format);
  const BlockLimits limits = block_limits(layout);
  const std::size_t block_size =
      options.item_block_size == 0 ? limits.max_data : std::min(options.item_block_size, limits.max_data);

  SyntheticArchiveCounts counts;
  BidAllocator bids;
  BlockStream blocks(out, layout, options.crypt_byte, bids, counts);
  std::vector<pff::NbtEntry> nodes;
  nodes.reserve(std::size_t{options.item_count} + 2 * std::size_t{options.folder_count} + 3);
  out.tail().resize(static_cast<std::size_t>(round_up(pff::header::kSize, layout.page_size)), 0);

  const auto add_small_node = [&](pff::Nid nid, pff::Nid parent) {
    nodes.push_back(pff::NbtEntry{nid, blocks.write(small_body(nid), false), 0, parent});
  };
  add_small_node(well_known_nid::kMessageStore, 0);
  add_small_node(well_known_nid::kNameToIdMap, 0);
  add_small_node(well_known_nid::kRootFolder, well_known_nid::kRootFolder);
  ++counts.folders;
  for (std::uint32_t i = 0; i < options.folder_count; ++i) {
    const pff::Nid folder = synthetic_folder_nid(i);
    add_small_node(folder, well_known_nid::kRootFolder);
    add_small_node((folder & ~pff::Nid{0x1F}) | pff::node_type::kContentsTable, folder);
    ++counts.folders;
    ++counts.contents_tables;
  }

  const std::vector<std::uint8_t>& bytes = pattern();
  for (std::uint32_t i = 0; i < options.item_count; ++i) {
    const pff::Nid nid = synthetic_item_nid(i);
    const pff::Nid parent =
        options.folder_count == 0 ? well_known_nid::kRootFolder : synthetic_folder_nid(i % options.folder_count);
    pff::Bid data = 0;
    if (options.item_data_size <= kPatternSize) {
      const std::span<const std::uint8_t> window(bytes.data() + pattern_start(nid), options.item_data_size);
      data = blocks.write_data(window, block_size, limits.xblock_entries);
    } else {
      const Bytes whole = synthetic_item_data(nid, options.item_data_size);
      data = blocks.write_data(whole, block_size, limits.xblock_entries);
    }
    nodes.push_back(pff::NbtEntry{nid, data, 0, parent});
    ++counts.items;
    counts.item_data_bytes += options.item_data_size;
  }

  // Blocks were written in id order and node ids ascend within each group; sort to be sure.
  std::vector<pff::BbtEntry>& block_entries = blocks.entries();
  std::sort(block_entries.begin(), block_entries.end(),
            [](const pff::BbtEntry& a, const pff::BbtEntry& b) { return a.bid < b.bid; });
  std::sort(nodes.begin(), nodes.end(), [](const pff::NbtEntry& a, const pff::NbtEntry& b) { return a.nid < b.nid; });

  std::vector<std::uint64_t> keys;
  keys.reserve(block_entries.size());
  Bytes leaf_bytes;
  leaf_bytes.reserve(block_entries.size() * kBlockLeafEntrySize);
  for (const pff::BbtEntry& entry : block_entries) {
    keys.push_back(entry.bid);
    append_block_leaf_entry(leaf_bytes, entry);
  }
  const TreeLayout block_tree =
      write_btree(out, layout, pff::page::kBlockBtree, kBlockLeafEntrySize, keys, leaf_bytes, {}, bids);
  keys.clear();
  leaf_bytes.clear();
  for (const pff::NbtEntry& node : nodes) {
    keys.push_back(node.nid);
    append_node_leaf_entry(leaf_bytes, node);
  }
  const TreeLayout node_tree =
      write_btree(out, layout, pff::page::kNodeBtree, kNodeLeafEntrySize, keys, leaf_bytes, {}, bids);

  counts.nodes = nodes.size();
  counts.file_size = out.position();
  const HeaderFacts facts{counts.file_size, node_tree.root, block_tree.root, bids.peek_block(), bids.peek_page(),
                          options.crypt_byte};
  out.write_at(0, make_header(options.format, {}, facts));
  if (auto finished = out.finish(); !finished) return std::unexpected(finished.error());
  return counts;
}

}  // namespace pst_writer
