// btree.cpp - reading pages and walking the node and block B-trees.
//
// Both walks read each page at most once (a set of the page offsets visited), stop at depth 32 and
// turn every damaged page into a problem; the damaged page's subtree is left out and the walk
// goes on with the parent's next entry, so a scan completes on any damage. A read that fails
// with an I/O error ends the walk instead and is returned: a scan that skipped what the disk
// would not give would look complete with folders missing.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "chunked_array.hpp"
#include "page_set.hpp"
#include "pff/byte_cursor.hpp"
#include "pff/checksum.hpp"
#include "pff/pst_file.hpp"
#include "pst_file_internals.hpp"

namespace pff {
namespace {

/// The count fields of one page.
struct PageCounts {
  std::size_t entry_count;
  std::size_t entry_size;
  std::uint8_t level;
};

/// The count fields of a page of `layout.page_size` bytes: cEnt, cEntMax (u8 each, or u16 each
/// in the 4 KiB format), cbEnt, cLevel.
PageCounts read_counts(std::span<const std::uint8_t> page, const PageLayout& layout) {
  ByteCursor c(page, layout.entry_count_offset());
  PageCounts counts{};
  counts.entry_count = layout.four_k ? c.u16() : c.u8();
  c.skip(layout.four_k ? 2 : 1);
  counts.entry_size = c.u8();
  counts.level = c.u8();
  return counts;
}

/// The page trailer: ptype, ptypeRepeat, wSig, dwCRC, bid.
struct PageTrailer {
  std::uint8_t ptype;
  std::uint8_t ptype_repeat;
  std::uint32_t crc;
  Bid bid;
};

PageTrailer read_trailer(std::span<const std::uint8_t> page, const PageLayout& layout) {
  ByteCursor c(page, layout.page_trailer_offset);
  PageTrailer trailer{};
  trailer.ptype = c.u8();
  trailer.ptype_repeat = c.u8();
  c.skip(2);
  trailer.crc = c.u32();
  trailer.bid = c.u64();
  return trailer;
}

/// One node leaf entry into `scan`, or into `items` when it is an item: nid u64 (its low half is
/// the id), bidData, bidSub, nidParent. A walk asked for another page type may accept 20-byte
/// leaf entries; the fields past the entry's end read as 0.
void add_node_entry(std::span<const std::uint8_t> entry, NodeScan& scan, detail::ChunkedArray<NbtEntry>& items) {
  ByteCursor c(entry);
  NbtEntry node;
  node.nid = c.u32();
  c.skip(4);
  node.bid_data = c.u64();
  node.bid_sub = c.u64();
  node.nid_parent = c.u32();
  switch (nid_type(node.nid)) {
    case node_type::kNormalFolder:
      scan.folders.push_back(node);
      return;
    case node_type::kNormalMessage:
      items.push_back(node);
      return;
    case node_type::kAssociatedMessage:
      ++scan.associated_count;
      return;
    case node_type::kContentsTable:
      scan.contents_tables[node.nid & ~Nid{0x1F}] = node;
      return;
    default:
      break;
  }
  if (node.nid == node_type::kMessageStore) {
    scan.message_store = node;
  } else if (node.nid == node_type::kNameToIdMap) {
    scan.name_to_id_map.push_back(node);
  }
}

}  // namespace

ReadResult<std::span<const std::uint8_t>> PstFile::read_page_view(Bid bid, std::uint64_t ib) {
  const PageLayout& layout = *layout_;
  const auto end = checked_add(ib, layout.page_size);
  if (ib == 0 || !end || *end > file_size_) {
    return std::unexpected(
        ReadError::damage(fmt::format("page offset {} is outside the file (file is {} bytes)", ib, file_size_)));
  }
  auto read = read_view_at(ib, layout.page_size);
  if (!read) return std::unexpected(std::move(read.error()));
  const std::span<const std::uint8_t> page = *read;

  // The page is `page_size` bytes, so its trailer and count fields are always there.
  const PageTrailer trailer = read_trailer(page, layout);
  if (trailer.ptype != trailer.ptype_repeat) {
    return std::unexpected(
        ReadError::damage(fmt::format("page at {} has mismatched type bytes (0x{:02X}/0x{:02X}) \u2014 not a page", ib,
                                      trailer.ptype, trailer.ptype_repeat)));
  }
  if (bid_key(trailer.bid) != bid_key(bid)) {
    return std::unexpected(ReadError::damage(
        fmt::format("page at {} claims block id {} but was reached as {} \u2014 index points at the wrong place", ib,
                    trailer.bid, bid)));
  }
  const std::uint32_t stored_crc = trailer.crc;
  const std::uint32_t computed = pst_checksum(page.first(layout.page_trailer_offset));
  if (stored_crc != computed) {
    problems_.record(
        fmt::format("page at {} fails its checksum (stored 0x{:08X}, computed 0x{:08X})", ib, stored_crc, computed));
  }
  return page;
}

ReadResult<Bytes> PstFile::read_page(Bid bid, std::uint64_t ib) {
  auto page = read_page_view(bid, ib);
  if (!page) return std::unexpected(std::move(page.error()));
  return Bytes(page->begin(), page->end());
}

// The two walks differ only in the expected type, the leaf-entry minimum and what the leaf
// entries become; this template keeps the checks in one place. `on_leaves` is given a leaf
// page's entries, `count` of `size` bytes each, and must not read the file: they are a view
// into the read-ahead window.
template <typename OnLeaves, typename OnChild>
static ReadResult<void> walk_page(PstFile& file, ProblemLog& problems, Bid bid, std::uint64_t ib,
                                  std::uint8_t expected_type, std::size_t leaf_minimum, unsigned depth,
                                  detail::PageSet& visited, OnLeaves on_leaves, OnChild on_child) {
  if (depth > page::kMaxDepth) {
    problems.record(fmt::format("B-tree deeper than {} levels at offset {} \u2014 stopped", page::kMaxDepth, ib));
    return {};
  }
  if (!visited.insert(ib)) {
    problems.record(fmt::format("B-tree loops back to offset {} \u2014 stopped", ib));
    return {};
  }
  auto page = detail::PstFileInternals::read_page_view(file, bid, ib);
  if (!page) {
    if (page.error().is_io()) return std::unexpected(std::move(page.error()));
    problems.record(std::move(page.error().text));
    return {};
  }
  const PageLayout& layout = file.layout();
  const std::uint8_t ptype = (*page)[layout.ptype_offset()];
  if (ptype != expected_type) {
    problems.record(fmt::format("expected a 0x{:02X} page at offset {} but found 0x{:02X}", expected_type, ib, ptype));
    return {};
  }
  const PageCounts counts = read_counts(*page, layout);
  const std::size_t minimum = counts.level != 0 ? page::kMinIntermediateEntry : leaf_minimum;
  if (counts.entry_size < minimum) {
    problems.record(fmt::format("page at {} declares {}-byte entries, too small for {} \u2014 skipped", ib,
                                counts.entry_size, minimum));
    return {};
  }
  if (counts.entry_count * counts.entry_size > layout.entry_area_size) {
    problems.record(fmt::format("page at {} declares {} entries of {} bytes, which does not fit \u2014 skipped", ib,
                                counts.entry_count, counts.entry_size));
    return {};
  }
  const std::span<const std::uint8_t> bytes = *page;
  if (counts.level == 0) {
    on_leaves(bytes, counts.entry_count, counts.entry_size);
    return {};
  }
  // The children are taken out of the page before the first is read: the page is a view into
  // the read-ahead window, which their reads refill.
  std::vector<BlockRef> children;
  children.reserve(counts.entry_count);
  for (std::size_t i = 0; i < counts.entry_count; ++i) {
    // btkey u64, then the child's bid and ib; the entry size was checked against the minimum.
    ByteCursor c(bytes.subspan(i * counts.entry_size, counts.entry_size), 8);
    const Bid child_bid = c.u64();
    children.push_back(BlockRef{child_bid, c.u64()});
    visited.prefetch(children.back().ib);
  }
  for (const BlockRef& child : children) {
    auto walked = on_child(child.bid, child.ib, depth + 1);
    if (!walked) return walked;
  }
  return {};
}

ReadResult<void> PstFile::walk_node_btree(Bid bid, std::uint64_t ib, std::uint8_t expected_type, unsigned depth,
                                          detail::PageSet& visited, NodeScan& scan,
                                          detail::ChunkedArray<NbtEntry>& items) {
  const std::size_t leaf_minimum =
      expected_type == page::kNodeBtree ? page::kMinNodeLeafEntry : page::kMinBlockLeafEntry;
  return walk_page(
      *this, problems_, bid, ib, expected_type, leaf_minimum, depth, visited,
      [&scan, &items](std::span<const std::uint8_t> entries, std::size_t count, std::size_t size) {
        for (std::size_t i = 0; i < count; ++i) add_node_entry(entries.subspan(i * size, size), scan, items);
      },
      [&](Bid child_bid, std::uint64_t child_ib, unsigned child_depth) {
        return walk_node_btree(child_bid, child_ib, expected_type, child_depth, visited, scan, items);
      });
}

ReadResult<void> PstFile::scan_nodes(NodeScan& scan) {
  detail::PageSet visited;
  // The items, most of the nodes, are gathered apart and given to `scan` in one piece: a
  // vector grown one item at a time would be copied into fresh memory at each doubling.
  detail::ChunkedArray<NbtEntry> items;
  auto walked = walk_node_btree(node_root_.bid, node_root_.ib, page::kNodeBtree, 0, visited, scan, items);
  items.append_to(scan.items);
  return walked;
}

ReadResult<void> PstFile::walk_block_btree(Bid bid, std::uint64_t ib, unsigned depth, detail::PageSet& visited,
                                           const BlockEntrySink& on_entries) {
  return walk_page(
      *this, problems_, bid, ib, page::kBlockBtree, page::kMinBlockLeafEntry, depth, visited,
      [&on_entries](std::span<const std::uint8_t> entries, std::size_t count, std::size_t size) {
        // Handed on a batch at a time: this runs once for every block of the file when the
        // block index is built. Unchecked: the walk checked the entry size against the 20-byte
        // minimum and the entries against the page.
        constexpr std::size_t kBatch = 64;
        std::array<BbtEntry, kBatch> batch;
        for (std::size_t first = 0; first < count; first += kBatch) {
          const std::size_t taken = std::min(kBatch, count - first);
          for (std::size_t i = 0; i < taken; ++i) {
            const auto entry = entries.subspan((first + i) * size, size);
            batch[i] =
                BbtEntry{read_le_unchecked<std::uint64_t>(entry, 0), read_le_unchecked<std::uint64_t>(entry, 8),
                         read_le_unchecked<std::uint16_t>(entry, 16), read_le_unchecked<std::uint16_t>(entry, 18)};
          }
          on_entries(std::span<const BbtEntry>(batch).first(taken));
        }
      },
      [&](Bid child_bid, std::uint64_t child_ib, unsigned child_depth) {
        return walk_block_btree(child_bid, child_ib, child_depth, visited, on_entries);
      });
}

ReadResult<void> PstFile::walk_block_entries(const BlockEntrySink& on_entries) {
  detail::PageSet visited;
  return walk_block_btree(block_root_.bid, block_root_.ib, 0, visited, on_entries);
}

ReadResult<std::vector<BbtEntry>> PstFile::collect_block_entries() {
  std::vector<BbtEntry> entries;
  const auto append = [&entries](std::span<const BbtEntry> batch) {
    entries.insert(entries.end(), batch.begin(), batch.end());
  };
  if (auto walked = walk_block_entries(append); !walked) {
    return std::unexpected(std::move(walked.error()));
  }
  return entries;
}

}  // namespace pff
