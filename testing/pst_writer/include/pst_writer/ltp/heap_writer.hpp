// heap_writer.hpp - builds the data blocks of a heap on node: allocations addressed by heap
// ids, each block with its header and page map, and the means to damage one field of them.
//
// Block 0 starts with the 12-byte heap header; blocks 8, 136, 264 ... with the 66-byte bitmap
// header; every other block with the 2-byte page header. Allocations follow the header back to
// back; the page map (cAlloc, cFree, then cAlloc + 1 offsets) closes the block on a 2-byte
// boundary. A heap id is block << 16 | index << 5, index counting from 1 in its block.
//
//   HeapWriter heap(pff::kClientPropertyContext);
//   const std::uint32_t hid = heap.allocate(bytes);       // 0x20: block 0, allocation 1
//   heap.set_user_root(hid);
//   HeapImage image = heap.build();
//   image.set_allocation_count(0, 7);                     // damage: one named field
//   builder.add_data_blocks(image.blocks);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "pst_writer/bytes.hpp"

namespace pst_writer::ltp {

/// The largest heap allocation the format's writers make; bigger values go to subnodes.
inline constexpr std::size_t kMaxHeapAllocation = 3580;
/// Allocations per block: the index is 11 bits and 0 is never used.
inline constexpr std::size_t kMaxAllocationsPerBlock = 2047;

struct HeapOptions {
  /// Bytes per heap block. The default fits a data block of both formats; smaller values give
  /// heaps of many blocks from little data.
  std::size_t block_capacity = 8168;
};

/// Where one allocation landed: byte offsets within its block.
struct AllocationPlace {
  std::size_t block = 0;
  std::size_t start = 0;
  std::size_t end = 0;
};

/// A built heap: its blocks, where each page map and allocation is, and named damage.
/// REQUIRES of every patch: the field lies inside the block (else std::out_of_range).
struct HeapImage {
  std::vector<Bytes> blocks;
  std::vector<std::size_t> page_maps;                    // ibHnpm of each block
  std::map<std::uint32_t, AllocationPlace> allocations;  // by heap id

  /// The bytes of allocation `hid` inside its block, to overwrite in place.
  [[nodiscard]] std::span<std::uint8_t> bytes_of(std::uint32_t hid);

  void set_signature(std::uint8_t value);         // bSig, byte 2 of block 0
  void set_client_signature(std::uint8_t value);  // bClientSig, byte 3 of block 0
  void set_user_root(std::uint32_t hid);          // hidUserRoot, offset 4 of block 0
  /// ibHnpm, the u16 at offset 0 of `block`.
  void set_page_map_offset(std::size_t block, std::uint16_t value);
  /// cAlloc of the block's page map.
  void set_allocation_count(std::size_t block, std::uint16_t value);
  /// rgibAlloc[k] of the block's page map: k = i - 1 is the start of allocation i, k = i its end.
  void set_allocation_bound(std::size_t block, std::size_t k, std::uint16_t value);
  /// Cuts the block to `size` bytes, or extends it with zeros.
  void resize_block(std::size_t block, std::size_t size);
};

class HeapWriter {
 public:
  explicit HeapWriter(std::uint8_t client_signature, HeapOptions options = {});

  /// Adds an allocation to the last block, or to a new block when it does not fit there;
  /// returns its heap id. REQUIRES: it fits an empty block (else std::length_error).
  std::uint32_t allocate(std::span<const std::uint8_t> bytes);
  /// Adds an allocation at the start of a new block.
  std::uint32_t allocate_in_new_block(std::span<const std::uint8_t> bytes);
  /// The bytes of an allocation made earlier, to change before `build` (its size too).
  /// REQUIRES: a heap id this writer returned.
  [[nodiscard]] Bytes& allocation(std::uint32_t hid);

  void set_user_root(std::uint32_t hid) noexcept { user_root_ = hid; }
  [[nodiscard]] std::uint32_t user_root() const noexcept { return user_root_; }
  [[nodiscard]] std::uint8_t client_signature() const noexcept { return client_signature_; }
  [[nodiscard]] std::size_t block_count() const noexcept { return blocks_.size(); }

  /// Lays the blocks out. REQUIRES: every block still fits the capacity after edits through
  /// `allocation` (else std::length_error).
  [[nodiscard]] HeapImage build() const;

 private:
  [[nodiscard]] std::size_t used_bytes(std::size_t block, std::size_t extra_allocations, std::size_t extra_bytes) const;
  void start_block();

  std::uint8_t client_signature_;
  HeapOptions options_;
  std::uint32_t user_root_ = 0;
  std::vector<std::vector<Bytes>> blocks_;
};

/// The size of the header that starts heap block `index`: 12 for block 0, 66 for a bitmap
/// block (8, 136, 264 ...), 2 for the others.
[[nodiscard]] std::size_t heap_block_header_size(std::size_t index) noexcept;

/// A heap id from its block and 1-based allocation index.
[[nodiscard]] constexpr std::uint32_t make_hid(std::uint32_t block, std::uint32_t index) noexcept {
  return (block << 16) | ((index & 0x7FF) << 5);
}

}  // namespace pst_writer::ltp
