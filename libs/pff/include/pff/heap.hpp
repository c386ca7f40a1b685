// heap.hpp - the heap on node (HN) and the B-tree on heap (BTH) of the lists-tables-properties
// layer.
//
// A node's data blocks form a heap: each block holds variable-sized allocations addressed by
// 32-bit heap ids. A BTH is a B-tree whose header and pages are heap allocations. Nothing here
// reads the file: the caller hands over the blocks `PstFile::read_node_data` returned.
//
// Every failure here is damage (`ReadErrorKind::Damage`): the heap is already in memory.
//
// Heap id (HID):  bits 0-4 type (0 for a heap id; anything else is a subnode nid),
//                 bits 5-15 allocation index (1-based), bits 16-31 block index.
// Heap header (block 0):  ibHnpm u16 @0, bSig u8 @2 (0xEC), bClientSig u8 @3, hidUserRoot u32 @4.
// Page map (at ibHnpm of each block):  cAlloc u16, cFree u16, rgibAlloc[cAlloc + 1] u16.
// BTH header (8 bytes):  bType u8 (0xB5), cbKey u8, cbEnt u8, bIdxLevels u8, hidRoot u32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "pff/read_error.hpp"

namespace pff {

inline constexpr std::uint8_t kHeapSignature = 0xEC;
inline constexpr std::uint8_t kClientPropertyContext = 0xBC;
inline constexpr std::uint8_t kClientTableContext = 0x7C;
inline constexpr std::uint8_t kBthHeaderType = 0xB5;

class Heap {
 public:
  /// Takes the node's data blocks. Errors: no blocks, a first block shorter than the 12-byte
  /// header, a wrong signature byte.
  [[nodiscard]] static ReadResult<Heap> create(std::vector<std::vector<std::uint8_t>> blocks);

  /// The bytes of allocation `hid`, a view into the heap's block; HID 0 gives an empty view.
  [[nodiscard]] ReadResult<std::span<const std::uint8_t>> get(std::uint32_t hid) const;

  [[nodiscard]] std::uint32_t user_root() const noexcept { return user_root_; }
  [[nodiscard]] std::uint8_t client_signature() const noexcept { return client_signature_; }
  [[nodiscard]] std::size_t block_count() const noexcept { return blocks_.size(); }

 private:
  explicit Heap(std::vector<std::vector<std::uint8_t>> blocks) noexcept : blocks_(std::move(blocks)) {}

  std::vector<std::vector<std::uint8_t>> blocks_;
  std::uint32_t user_root_ = 0;
  std::uint8_t client_signature_ = 0;
};

/// Every leaf record of a BTH, each `key_size + entry_size` bytes, in walk order (depth-first,
/// the children of an index page last-first).
struct BthLeaves {
  std::size_t key_size = 0;
  std::size_t entry_size = 0;
  std::vector<std::uint8_t> flat;  // the records back to back

  [[nodiscard]] std::size_t record_size() const noexcept { return key_size + entry_size; }
  [[nodiscard]] std::size_t size() const noexcept { return record_size() == 0 ? 0 : flat.size() / record_size(); }
  [[nodiscard]] std::span<const std::uint8_t> record(std::size_t i) const noexcept {
    return std::span<const std::uint8_t>(flat).subspan(i * record_size(), record_size());
  }
};

/// Reads the BTH whose header is allocation `hid` and collects all its leaf records. A page
/// reached twice (a damaged index that points back) ends the walk with an error.
[[nodiscard]] ReadResult<BthLeaves> read_bth_leaves(const Heap& heap, std::uint32_t hid);

}  // namespace pff
