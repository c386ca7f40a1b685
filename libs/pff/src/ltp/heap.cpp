// heap.cpp - resolving heap ids and walking B-trees on heap.
#include "pff/heap.hpp"

#include <fmt/format.h>

#include <unordered_set>

#include "pff/byte_cursor.hpp"

namespace pff {
namespace {

/// The error of a page-map read that ran past the end of its block: the cursor stays at the
/// offset of the field that did not fit.
ReadError past_block_end(const ByteCursor& cursor, std::span<const std::uint8_t> block) {
  return ReadError::damage(
      fmt::format("offset {} is past the end of a {}-byte block", cursor.position(), block.size()));
}

}  // namespace

ReadResult<Heap> Heap::create(std::vector<std::vector<std::uint8_t>> blocks) {
  if (blocks.empty()) return std::unexpected(ReadError::damage(std::string("node has no data blocks")));
  const auto& first = blocks.front();
  // ibHnpm u16, bSig u8, bClientSig u8, hidUserRoot u32, rgbFillLevel u32.
  ByteCursor header(first);
  header.skip(2);
  const std::uint8_t signature = header.u8();
  const std::uint8_t client = header.u8();
  const std::uint32_t root = header.u32();
  header.skip(4);
  if (!header.ok()) {
    return std::unexpected(
        ReadError::damage(fmt::format("first block is {} bytes, too short for a heap header", first.size())));
  }
  if (signature != kHeapSignature) {
    return std::unexpected(ReadError::damage(
        fmt::format("not a heap: signature byte is 0x{:02X}, expected 0x{:02X}", signature, kHeapSignature)));
  }
  Heap heap(std::move(blocks));
  heap.client_signature_ = client;
  heap.user_root_ = root;
  return heap;
}

ReadResult<std::span<const std::uint8_t>> Heap::get(std::uint32_t hid) const {
  if (hid == 0) return std::span<const std::uint8_t>{};
  if ((hid & 0x1F) != 0)
    return std::unexpected(ReadError::damage(fmt::format("0x{:08X} is a subnode id, not a heap id", hid)));
  const std::uint32_t index = (hid >> 5) & 0x7FF;
  const std::uint32_t block_index = hid >> 16;
  if (index == 0) {
    return std::unexpected(
        ReadError::damage(fmt::format("heap id 0x{:08X} has allocation index 0, which cannot exist", hid)));
  }
  if (block_index >= blocks_.size()) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap id 0x{:08X} wants block {}, node has {}", hid, block_index, blocks_.size())));
  }
  const std::span<const std::uint8_t> block(blocks_[block_index]);
  // The block starts with the offset of its page map: cAlloc u16, cFree u16, then cAlloc + 1
  // allocation offsets, allocation i spanning entries i - 1 and i.
  ByteCursor start_of_block(block);
  const std::size_t page_map = start_of_block.u16();
  if (!start_of_block.ok()) return std::unexpected(past_block_end(start_of_block, block));
  ByteCursor map(block, page_map);
  const std::uint16_t count = map.u16();
  if (!map.ok()) return std::unexpected(past_block_end(map, block));
  if (index > count) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap id 0x{:08X} wants allocation {} of {} in block {}", hid, index, count, block_index)));
  }
  ByteCursor offsets(block, page_map + 2 + 2 * std::size_t{index});
  const std::uint16_t start = offsets.u16();
  const std::uint16_t end = offsets.u16();
  if (!offsets.ok()) return std::unexpected(past_block_end(offsets, block));
  if (start > end || end > block.size()) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap id 0x{:08X} spans {}..{} in a {}-byte block", hid, start, end, block.size())));
  }
  return block.subspan(start, std::size_t{end} - start);
}

ReadResult<BthLeaves> read_bth_leaves(const Heap& heap, std::uint32_t hid) {
  auto header = heap.get(hid);
  if (!header) return std::unexpected(header.error());
  // bType u8, cbKey u8, cbEnt u8, bIdxLevels u8, hidRoot u32.
  ByteCursor h(*header);
  const std::uint8_t type = h.u8();
  BthLeaves leaves;
  leaves.key_size = h.u8();
  leaves.entry_size = h.u8();
  const std::uint8_t levels = h.u8();
  const std::uint32_t root = h.u32();
  if (!h.ok()) {
    return std::unexpected(ReadError::damage(fmt::format("B-tree header is {} bytes, expected 8", header->size())));
  }
  if (type != kBthHeaderType) {
    return std::unexpected(ReadError::damage(
        fmt::format("not a B-tree on heap: type byte is 0x{:02X}, expected 0x{:02X}", type, kBthHeaderType)));
  }
  if (leaves.key_size == 0 || leaves.entry_size == 0) {
    return std::unexpected(ReadError::damage(std::string("B-tree declares zero-width keys or entries")));
  }
  struct Pending {
    std::uint32_t hid;
    unsigned level;
  };
  std::vector<Pending> stack{{root, levels}};
  // Each page is read once: an index that names a page again would otherwise multiply the work
  // by the fan-out of every level. A root that is a leaf is the only page, so most contexts
  // need no set at all.
  std::unordered_set<std::uint32_t> visited;
  while (!stack.empty()) {
    const Pending pending = stack.back();
    stack.pop_back();
    if (pending.hid == 0) continue;
    if (levels > 0 && !visited.insert(pending.hid).second) {
      return std::unexpected(ReadError::damage(fmt::format("B-tree on heap reaches page 0x{:08X} twice", pending.hid)));
    }
    auto page = heap.get(pending.hid);
    if (!page) return std::unexpected(page.error());
    const std::size_t width = pending.level > 0 ? leaves.key_size + 4 : leaves.record_size();
    const std::size_t records = page->size() / width;
    if (pending.level == 0) {
      const auto whole = page->first(records * width);
      leaves.flat.insert(leaves.flat.end(), whole.begin(), whole.end());
      continue;
    }
    // Index records: a key, then the heap id of the page below.
    ByteCursor index(*page);
    for (std::size_t i = 0; i < records; ++i) {
      index.skip(leaves.key_size);
      stack.push_back({index.u32(), pending.level - 1});
    }
  }
  return leaves;
}

}  // namespace pff
