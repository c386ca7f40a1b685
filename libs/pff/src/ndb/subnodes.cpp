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
  std::unordered_set<Bid> visited;
  while (!stack.empty()) {
    const Bid bid = stack.back();
    stack.pop_back();
    if (!visited.insert(bid_key(bid)).second) {
      problems_.record(fmt::format("subnode tree loops back to block {} \u2014 stopped", bid));
      continue;
    }
    auto block = read_block(bid);
    if (!block) return std::unexpected(std::move(block.error()));
    const std::span<const std::uint8_t> data(*block);
    if (data.size() < block::kInternalHeader || data[0] != block::kTypeSubnodeTree) {
      return std::unexpected(ReadError::damage(fmt::format(
          "block {} is not a subnode block: type byte is 0x{:02X}, expected 0x02", bid, data.empty() ? 0 : data[0])));
    }
    const std::uint8_t level = data[1];
    const std::size_t count = read_le_unchecked<std::uint16_t>(data, 2);
    const std::size_t entry_size = level != 0 ? block::kSiEntry : block::kSlEntry;
    if (data.size() < block::kInternalHeader + count * entry_size) {
      return std::unexpected(ReadError::damage(fmt::format(
          "subnode block {} claims {} entries of {} bytes, which do not fit in {}", bid, count, entry_size,
          data.size())));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto entry = data.subspan(block::kInternalHeader + i * entry_size, entry_size);
      if (level != 0) {
        stack.push_back(read_le_unchecked<std::uint64_t>(entry, 8));
      } else {
        map.insert_or_assign(read_le_unchecked<std::uint32_t>(entry, 0),
                             SubnodeRef{read_le_unchecked<std::uint64_t>(entry, 8),
                                        read_le_unchecked<std::uint64_t>(entry, 16)});
      }
    }
  }
  return map;
}

}  // namespace pff
