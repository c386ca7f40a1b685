// heap.cpp - resolving heap ids and walking B-trees on heap.
#include "pff/heap.hpp"

#include <fmt/format.h>

#include <unordered_set>

#include "pff/byte_cursor.hpp"

namespace pff {
namespace {

constexpr std::size_t kHeapHeaderSize = 12;
constexpr std::size_t kBthHeaderSize = 8;

ReadResult<std::uint16_t> u16_in_block(std::span<const std::uint8_t> block, std::size_t offset) {
  if (auto value = read_le<std::uint16_t>(block, offset)) return *value;
  return std::unexpected(ReadError::damage(fmt::format("offset {} is past the end of a {}-byte block", offset, block.size())));
}

}  // namespace

ReadResult<Heap> Heap::create(std::vector<std::vector<std::uint8_t>> blocks) {
  if (blocks.empty()) return std::unexpected(ReadError::damage(std::string("node has no data blocks")));
  const auto& first = blocks.front();
  if (first.size() < kHeapHeaderSize) {
    return std::unexpected(ReadError::damage(fmt::format("first block is {} bytes, too short for a heap header", first.size())));
  }
  if (first[2] != kHeapSignature) {
    return std::unexpected(ReadError::damage(
        fmt::format("not a heap: signature byte is 0x{:02X}, expected 0x{:02X}", first[2], kHeapSignature)));
  }
  const std::uint8_t client = first[3];
  const auto root = read_le_unchecked<std::uint32_t>(first, 4);
  Heap heap(std::move(blocks));
  heap.client_signature_ = client;
  heap.user_root_ = root;
  return heap;
}

ReadResult<std::span<const std::uint8_t>> Heap::get(std::uint32_t hid) const {
  if (hid == 0) return std::span<const std::uint8_t>{};
  if ((hid & 0x1F) != 0) return std::unexpected(ReadError::damage(fmt::format("0x{:08X} is a subnode id, not a heap id", hid)));
  const std::uint32_t index = (hid >> 5) & 0x7FF;
  const std::uint32_t block_index = hid >> 16;
  if (index == 0) {
    return std::unexpected(ReadError::damage(fmt::format("heap id 0x{:08X} has allocation index 0, which cannot exist", hid)));
  }
  if (block_index >= blocks_.size()) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap id 0x{:08X} wants block {}, node has {}", hid, block_index, blocks_.size())));
  }
  const std::span<const std::uint8_t> block(blocks_[block_index]);
  auto page_map = u16_in_block(block, 0);
  if (!page_map) return std::unexpected(page_map.error());
  auto count = u16_in_block(block, *page_map);
  if (!count) return std::unexpected(count.error());
  if (index > *count) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap id 0x{:08X} wants allocation {} of {} in block {}", hid, index, *count, block_index)));
  }
  auto start = u16_in_block(block, std::size_t{*page_map} + 2 + 2 * std::size_t{index});
  if (!start) return std::unexpected(start.error());
  auto end = u16_in_block(block, std::size_t{*page_map} + 4 + 2 * std::size_t{index});
  if (!end) return std::unexpected(end.error());
  if (*start > *end || *end > block.size()) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap id 0x{:08X} spans {}..{} in a {}-byte block", hid, *start, *end, block.size())));
  }
  return block.subspan(*start, std::size_t{*end} - *start);
}

ReadResult<BthLeaves> read_bth_leaves(const Heap& heap, std::uint32_t hid) {
  auto header = heap.get(hid);
  if (!header) return std::unexpected(header.error());
  if (header->size() < kBthHeaderSize) {
    return std::unexpected(ReadError::damage(fmt::format("B-tree header is {} bytes, expected 8", header->size())));
  }
  const auto h = *header;
  if (h[0] != kBthHeaderType) {
    return std::unexpected(ReadError::damage(
        fmt::format("not a B-tree on heap: type byte is 0x{:02X}, expected 0x{:02X}", h[0], kBthHeaderType)));
  }
  BthLeaves leaves;
  leaves.key_size = h[1];
  leaves.entry_size = h[2];
  if (leaves.key_size == 0 || leaves.entry_size == 0) {
    return std::unexpected(ReadError::damage(std::string("B-tree declares zero-width keys or entries")));
  }
  struct Pending {
    std::uint32_t hid;
    unsigned level;
  };
  std::vector<Pending> stack{{read_le_unchecked<std::uint32_t>(h, 4), h[3]}};
  // Each page is read once: an index that names a page again would otherwise multiply the work
  // by the fan-out of every level.
  std::unordered_set<std::uint32_t> visited;
  while (!stack.empty()) {
    const Pending pending = stack.back();
    stack.pop_back();
    if (pending.hid == 0) continue;
    if (!visited.insert(pending.hid).second) {
      return std::unexpected(ReadError::damage(fmt::format("B-tree on heap reaches page 0x{:08X} twice", pending.hid)));
    }
    auto page = heap.get(pending.hid);
    if (!page) return std::unexpected(page.error());
    const std::size_t width = pending.level > 0 ? leaves.key_size + 4 : leaves.record_size();
    const std::size_t records = page->size() / width;
    for (std::size_t i = 0; i < records; ++i) {
      const auto record = page->subspan(i * width, width);
      if (pending.level > 0) {
        stack.push_back({read_le_unchecked<std::uint32_t>(record, leaves.key_size), pending.level - 1});
      } else {
        leaves.flat.insert(leaves.flat.end(), record.begin(), record.end());
      }
    }
  }
  return leaves;
}

}  // namespace pff
