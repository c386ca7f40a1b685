// data_tree.cpp - a node's data as its list of data blocks, through XBLOCK/XXBLOCK trees.
//
// A data tree has at most two levels of internal blocks (XXBLOCK over XBLOCKs over data
// blocks). The walk refuses anything deeper and any block met twice, so a damaged or crafted
// tree can neither recurse without end nor make one small file yield unbounded output.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "pff/byte_cursor.hpp"
#include "pff/pst_file.hpp"

namespace pff {
namespace {

constexpr unsigned kMaxDataTreeLevels = 2;

/// An XBLOCK or XXBLOCK: a bid with bit 1, at least the 8-byte header, type byte 0x01.
bool is_data_tree_block(Bid bid, std::span<const std::uint8_t> data) {
  return bid_is_internal(bid) && data.size() >= block::kInternalHeader && data[0] == block::kTypeDataTree;
}

struct DataTreeWalk {
  Bid top;
  // Bid keys of every block met in this walk, the top's included, kept from the first tree
  // block on: most nodes' data is one block, met once.
  std::unordered_set<Bid> visited;
  std::vector<Bid> ancestors;  // bid keys of the internal blocks above the current one
};

}  // namespace

namespace {

/// Hands each data block to `on_block` in order, as `fetch` returns it (owned bytes, or a view
/// valid until the next fetch); stops at the first error.
template <typename Fetch, typename OnBlock>
BlockSinkResult walk(Fetch& fetch, DataTreeWalk& state, Bid bid, unsigned depth, OnBlock& on_block);

template <typename Fetch, typename OnBlock>
BlockSinkResult walk_children(Fetch& fetch, DataTreeWalk& state, Bid bid, std::span<const std::uint8_t> data,
                              unsigned depth, OnBlock& on_block) {
  // Header: btype u8, cLevel u8, cEnt u16, lcbTotal u32; then cEnt child bids. The caller
  // checked that the header is there.
  ByteCursor c(data, 1);
  const std::uint8_t level = c.u8();
  const std::size_t count = c.u16();
  c.skip(4);
  // The child ids are copied out first: reading a child may reuse the buffer `data` is in.
  std::vector<Bid> children(count);
  for (Bid& child : children) child = c.u64();
  if (!c.ok()) {
    return std::unexpected(ReadError::damage(fmt::format("XBLOCK {} claims {} entries, which do not fit", bid, count)));
  }
  if (level == 2 && depth + 1 >= kMaxDataTreeLevels) {
    return std::unexpected(ReadError::damage(
        fmt::format("data tree of block {} is deeper than {} levels", state.top, kMaxDataTreeLevels)));
  }
  if (state.visited.empty()) state.visited.insert(bid_key(state.top));
  state.ancestors.push_back(bid_key(bid));
  for (const Bid child : children) {
    const Bid key = bid_key(child);
    if (std::find(state.ancestors.begin(), state.ancestors.end(), key) != state.ancestors.end()) {
      return std::unexpected(
          ReadError::damage(fmt::format("data tree of block {} loops back to block {}", state.top, child)));
    }
    if (!state.visited.insert(key).second) {
      return std::unexpected(
          ReadError::damage(fmt::format("data tree of block {} lists block {} more than once", state.top, child)));
    }
    if (level == 2) {
      if (auto result = walk(fetch, state, child, depth + 1, on_block); !result) return result;
    } else {
      auto block = fetch(child);
      if (!block) return std::unexpected(std::move(block.error()));
      if (auto result = on_block(std::move(*block)); !result) return result;
    }
  }
  state.ancestors.pop_back();
  return {};
}

template <typename Fetch, typename OnBlock>
BlockSinkResult walk(Fetch& fetch, DataTreeWalk& state, Bid bid, unsigned depth, OnBlock& on_block) {
  auto block = fetch(bid);
  if (!block) return std::unexpected(std::move(block.error()));
  if (!is_data_tree_block(bid, *block)) return on_block(std::move(*block));
  return walk_children(fetch, state, bid, *block, depth, on_block);
}

}  // namespace

BlockSinkResult PstFile::for_each_data_block(Bid bid_data, const BlockSink& sink) {
  if (bid_data == 0) return {};
  DataTreeWalk state{bid_data, {}, {}};
  auto fetch = [this](Bid bid) { return read_block_view(bid); };
  auto forward = [&sink](std::span<const std::uint8_t> block) { return sink(block); };
  return walk(fetch, state, bid_data, 0, forward);
}

ReadResult<std::vector<Bytes>> PstFile::read_node_data(Bid bid_data) {
  std::vector<Bytes> blocks;
  if (bid_data == 0) return blocks;
  DataTreeWalk state{bid_data, {}, {}};
  auto collect = [&blocks](Bytes&& block) -> BlockSinkResult {
    blocks.push_back(std::move(block));
    return {};
  };
  auto fetch = [this](Bid bid) { return read_block(bid); };
  if (auto result = walk(fetch, state, bid_data, 0, collect); !result)
    return std::unexpected(std::move(result.error()));
  return blocks;
}

ReadResult<std::uint64_t> PstFile::data_size(Bid bid_data) {
  if (bid_data == 0) return 0;
  auto block = read_block_view(bid_data);
  if (!block) return std::unexpected(std::move(block.error()));
  if (is_data_tree_block(bid_data, *block)) return ByteCursor(*block, 4).u32();  // lcbTotal
  return block->size();
}

}  // namespace pff
