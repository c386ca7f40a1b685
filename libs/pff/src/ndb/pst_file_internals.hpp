// pst_file_internals.hpp - the page reads and subtree walks of a PstFile, for the reader's own
// sources and tests: callers above see only the whole-tree operations of pst_file.hpp.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "pff/pst_file.hpp"

namespace pff::detail {

struct PstFileInternals {
  [[nodiscard]] static ReadResult<Bytes> read_page(PstFile& file, Bid bid, std::uint64_t ib) {
    return file.read_page(bid, ib);
  }
  [[nodiscard]] static ReadResult<void> walk_node_btree(PstFile& file, Bid bid, std::uint64_t ib,
                                                        std::uint8_t expected_type, unsigned depth,
                                                        std::unordered_set<std::uint64_t>& visited, NodeScan& scan) {
    return file.walk_node_btree(bid, ib, expected_type, depth, visited, scan);
  }
  [[nodiscard]] static ReadResult<void> walk_block_btree(PstFile& file, Bid bid, std::uint64_t ib, unsigned depth,
                                                         std::unordered_set<std::uint64_t>& visited,
                                                         std::vector<BbtEntry>& out) {
    return file.walk_block_btree(bid, ib, depth, visited, [&out](const BbtEntry& entry) { out.push_back(entry); });
  }
};

}  // namespace pff::detail
