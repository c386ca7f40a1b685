// heap_writer.cpp - laying out heap blocks and their page maps.
#include "pst_writer/ltp/heap_writer.hpp"

#include <stdexcept>

#include "pff/heap.hpp"

namespace pst_writer::ltp {
namespace {

constexpr std::size_t kHeapHeaderSize = 12;
constexpr std::size_t kPageHeaderSize = 2;
constexpr std::size_t kBitmapHeaderSize = 66;
constexpr std::size_t kPageMapHeaderSize = 4;  // cAlloc, cFree

std::size_t page_map_size(std::size_t allocations) { return kPageMapHeaderSize + 2 * (allocations + 1); }

void check_field(const Bytes& block, std::size_t offset, std::size_t width) {
  if (offset > block.size() || block.size() - offset < width) {
    throw std::out_of_range("pst_writer: heap field lies outside its block");
  }
}

}  // namespace

std::size_t heap_block_header_size(std::size_t index) noexcept {
  if (index == 0) return kHeapHeaderSize;
  if (index >= 8 && (index - 8) % 128 == 0) return kBitmapHeaderSize;
  return kPageHeaderSize;
}

HeapWriter::HeapWriter(std::uint8_t client_signature, HeapOptions options)
    : client_signature_(client_signature), options_(options) {
  start_block();
}

void HeapWriter::start_block() {
  if (blocks_.size() > 0xFFFF) throw std::length_error("pst_writer: a heap id addresses at most 65536 blocks");
  blocks_.emplace_back();
}

std::size_t HeapWriter::used_bytes(std::size_t block, std::size_t extra_allocations, std::size_t extra_bytes) const {
  std::size_t bytes = heap_block_header_size(block) + extra_bytes;
  for (const Bytes& allocation : blocks_[block]) bytes += allocation.size();
  bytes = static_cast<std::size_t>(round_up(bytes, 2));
  return bytes + page_map_size(blocks_[block].size() + extra_allocations);
}

std::uint32_t HeapWriter::allocate(std::span<const std::uint8_t> bytes) {
  const std::size_t last = blocks_.size() - 1;
  if (blocks_[last].size() >= kMaxAllocationsPerBlock || used_bytes(last, 1, bytes.size()) > options_.block_capacity) {
    return allocate_in_new_block(bytes);
  }
  blocks_[last].emplace_back(bytes.begin(), bytes.end());
  return make_hid(static_cast<std::uint32_t>(last), static_cast<std::uint32_t>(blocks_[last].size()));
}

std::uint32_t HeapWriter::allocate_in_new_block(std::span<const std::uint8_t> bytes) {
  start_block();
  const std::size_t last = blocks_.size() - 1;
  if (used_bytes(last, 1, bytes.size()) > options_.block_capacity) {
    throw std::length_error("pst_writer: heap allocation does not fit an empty block");
  }
  blocks_[last].emplace_back(bytes.begin(), bytes.end());
  return make_hid(static_cast<std::uint32_t>(last), 1);
}

Bytes& HeapWriter::allocation(std::uint32_t hid) {
  const std::size_t block = hid >> 16;
  const std::size_t index = (hid >> 5) & 0x7FF;
  if ((hid & 0x1F) != 0 || block >= blocks_.size() || index == 0 || index > blocks_[block].size()) {
    throw std::out_of_range("pst_writer: not a heap id of this heap");
  }
  return blocks_[block][index - 1];
}

HeapImage HeapWriter::build() const {
  HeapImage image;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    if (used_bytes(b, 0, 0) > options_.block_capacity) {
      throw std::length_error("pst_writer: heap block outgrew its capacity");
    }
    Bytes block(heap_block_header_size(b), 0);
    if (b == 0) {
      block[2] = pff::kHeapSignature;
      block[3] = client_signature_;
      put_le(std::span<std::uint8_t>(block), 4, user_root_);
    }
    std::vector<std::uint16_t> bounds{static_cast<std::uint16_t>(block.size())};
    for (std::size_t i = 0; i < blocks_[b].size(); ++i) {
      const Bytes& allocation = blocks_[b][i];
      const std::size_t start = block.size();
      block.insert(block.end(), allocation.begin(), allocation.end());
      bounds.push_back(static_cast<std::uint16_t>(block.size()));
      image.allocations.insert_or_assign(make_hid(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(i + 1)),
                                         AllocationPlace{b, start, block.size()});
    }
    block.resize(static_cast<std::size_t>(round_up(block.size(), 2)), 0);
    const std::size_t page_map = block.size();
    put_le(std::span<std::uint8_t>(block), 0, static_cast<std::uint16_t>(page_map));
    append_le(block, static_cast<std::uint16_t>(blocks_[b].size()));
    append_le(block, std::uint16_t{0});  // cFree
    for (const std::uint16_t bound : bounds) append_le(block, bound);
    image.page_maps.push_back(page_map);
    image.blocks.push_back(std::move(block));
  }
  return image;
}

std::span<std::uint8_t> HeapImage::bytes_of(std::uint32_t hid) {
  const AllocationPlace& place = allocations.at(hid);
  return std::span<std::uint8_t>(blocks.at(place.block)).subspan(place.start, place.end - place.start);
}

void HeapImage::set_signature(std::uint8_t value) {
  check_field(blocks.at(0), 2, 1);
  blocks[0][2] = value;
}

void HeapImage::set_client_signature(std::uint8_t value) {
  check_field(blocks.at(0), 3, 1);
  blocks[0][3] = value;
}

void HeapImage::set_user_root(std::uint32_t hid) { put_le(std::span<std::uint8_t>(blocks.at(0)), 4, hid); }

void HeapImage::set_page_map_offset(std::size_t block, std::uint16_t value) {
  put_le(std::span<std::uint8_t>(blocks.at(block)), 0, value);
}

void HeapImage::set_allocation_count(std::size_t block, std::uint16_t value) {
  put_le(std::span<std::uint8_t>(blocks.at(block)), page_maps.at(block), value);
}

void HeapImage::set_allocation_bound(std::size_t block, std::size_t k, std::uint16_t value) {
  put_le(std::span<std::uint8_t>(blocks.at(block)), page_maps.at(block) + kPageMapHeaderSize + 2 * k, value);
}

void HeapImage::resize_block(std::size_t block, std::size_t size) { blocks.at(block).resize(size, 0); }

}  // namespace pst_writer::ltp
