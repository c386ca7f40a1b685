// subnodes.cpp - reading a node's subnode tree (SIBLOCK over SLBLOCKs) into a map.
//
// The walk keeps an explicit stack instead of recursing, and a visited set of block ids, so a
// tree that refers back to one of its blocks is read once and reported, never looped over.
#include <fmt/format.h>

#include <unordered_set>

#include "pff/byte_cursor.hpp"
#include "pff/pst_file.hpp"

namespace pff {

ReadResult<SubnodeMap> PstFile::read_subnode_tree(Bid bid_sub) {
  SubnodeMap map;
  if (bid_sub == 0) return map;
  std::vector<Bid> stack{bid_sub};
  // The blocks met, kept once a tree has more than its first: most have just that one.
  std::unordered_set<Bid> visited;
  bool first = true;
  while (!stack.empty()) {
    const Bid bid = stack.back();
    stack.pop_back();
    if (!first) {
      if (visited.empty()) visited.insert(bid_key(bid_sub));
      if (!visited.insert(bid_key(bid)).second) {
        problems_.record(fmt::format("subnode tree loops back to block {} \u2014 stopped", bid));
        continue;
      }
    }
    first = false;
    // Read into the reader's own buffer: the entries are copied out before the next block.
    auto block = read_block_view(bid);
    if (!block) return std::unexpected(std::move(block.error()));
    // Header: btype u8, cLevel u8, cEnt u16, dwPadding u32; then the entries: SLENTRY (nid
    // u64, bidData, bidSub) at level 0, SIENTRY (nid u64, bid) above.
    ByteCursor header(*block);
    const std::uint8_t type = header.u8();
    const std::uint8_t level = header.u8();
    const std::size_t count = header.u16();
    header.skip(4);
    if (!header.ok() || type != block::kTypeSubnodeTree) {
      return std::unexpected(ReadError::damage(
          fmt::format("block {} is not a subnode block: type byte is 0x{:02X}, expected 0x02", bid, type)));
    }
    const std::size_t entry_size = level != 0 ? block::kSiEntry : block::kSlEntry;
    ByteCursor entries(header.bytes(count * entry_size));
    if (!header.ok()) {
      return std::unexpected(
          ReadError::damage(fmt::format("subnode block {} claims {} entries of {} bytes, which do not fit in {}", bid,
                                        count, entry_size, block->size())));
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (level != 0) {
        entries.skip(8);
        stack.push_back(entries.u64());
      } else {
        const auto nid = static_cast<Nid>(entries.u64());
        const Bid bid_data = entries.u64();
        map.insert_or_assign(nid, SubnodeRef{bid_data, entries.u64()});
      }
    }
  }
  return map;
}

}  // namespace pff
