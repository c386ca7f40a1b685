// pst_file_internals.hpp - the page reads and subtree walks of a PstFile, for the reader's own
// sources and tests: callers above see only the whole-tree operations of pst_file.hpp.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "chunked_array.hpp"
#include "page_set.hpp"
#include "pff/pst_file.hpp"

namespace pff::detail {

struct PstFileInternals {
  /// The walks below take and give back the pages visited as a plain set, for tests to read.
  [[nodiscard]] static PageSet page_set_of(const std::unordered_set<std::uint64_t>& offsets) {
    PageSet pages;
    for (const std::uint64_t offset : offsets) pages.insert(offset);
    return pages;
  }
  static void add_pages(const PageSet& pages, std::unordered_set<std::uint64_t>& offsets) {
    pages.for_each([&offsets](std::uint64_t offset) { offsets.insert(offset); });
  }

  [[nodiscard]] static ReadResult<Bytes> read_page(PstFile& file, Bid bid, std::uint64_t ib) {
    return file.read_page(bid, ib);
  }
  [[nodiscard]] static ReadResult<std::span<const std::uint8_t>> read_page_view(PstFile& file, Bid bid,
                                                                                std::uint64_t ib) {
    return file.read_page_view(bid, ib);
  }
  [[nodiscard]] static ReadResult<void> walk_node_btree(PstFile& file, Bid bid, std::uint64_t ib,
                                                        std::uint8_t expected_type, unsigned depth,
                                                        std::unordered_set<std::uint64_t>& visited, NodeScan& scan) {
    PageSet pages = page_set_of(visited);
    ChunkedArray<NbtEntry> items;
    auto walked = file.walk_node_btree(bid, ib, expected_type, depth, pages, scan, items);
    items.append_to(scan.items);
    add_pages(pages, visited);
    return walked;
  }
  [[nodiscard]] static ReadResult<void> walk_block_btree(PstFile& file, Bid bid, std::uint64_t ib, unsigned depth,
                                                         std::unordered_set<std::uint64_t>& visited,
                                                         std::vector<BbtEntry>& out) {
    PageSet pages = page_set_of(visited);
    auto walked = file.walk_block_btree(bid, ib, depth, pages, [&out](std::span<const BbtEntry> entries) {
      out.insert(out.end(), entries.begin(), entries.end());
    });
    add_pages(pages, visited);
    return walked;
  }
};

}  // namespace pff::detail
