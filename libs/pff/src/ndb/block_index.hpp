// block_index.hpp - where each block lies, by block id: the block B-tree's leaf entries kept
// as one sorted sequence of 16-byte slots, stored in chunks of 64 Ki slots (1 MiB).
//
// A slot holds the block id's key (bit 0 cleared) and, packed in the second word, the offset
// in its low 48 bits and the data size in its high 16. Offsets that do not fit 48 bits lie
// beyond any file a disk holds, but a damaged entry may name one and its read error quotes it,
// so such entries keep their full offset in a small side list and their slot holds the marker
// offset 2^48 - 1. Entries are added in tree order; where a damaged tree lists one block id
// twice, the later entry wins. Chunks after the first are made whole and never move: an index
// of millions of blocks is written once, not copied each time a single array would grow, and a
// small file's index is one small array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pff/format.hpp"
#include "pff/nodes.hpp"

namespace pff::detail {

/// Where one block's bytes are.
struct BlockPlace {
  std::uint64_t ib = 0;
  std::uint16_t cb = 0;
};

class BlockIndex {
 public:
  /// Appends one leaf entry, in tree order; `finish` must follow the last.
  void add(const BbtEntry& entry);
  /// Sorts by block id when the tree was out of order and keeps the last entry of each id.
  void finish();

  /// The place of block `bid` (bit 0 ignored), or nothing when the index lacks it.
  [[nodiscard]] std::optional<BlockPlace> find(Bid bid) const noexcept;
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  struct Slot {
    Bid key;
    std::uint64_t place;  // ib in bits 0-47, cb in bits 48-63
  };
  static_assert(sizeof(Slot) == 16);
  static constexpr unsigned kChunkBits = 16;
  static constexpr std::size_t kChunkSlots = std::size_t{1} << kChunkBits;

  [[nodiscard]] Slot& slot(std::size_t i) noexcept { return chunks_[i >> kChunkBits][i & (kChunkSlots - 1)]; }
  [[nodiscard]] const Slot& slot(std::size_t i) const noexcept {
    return chunks_[i >> kChunkBits][i & (kChunkSlots - 1)];
  }
  void push(Slot slot);

  std::vector<std::vector<Slot>> chunks_;  // all full but the last; the first grows as a vector
  std::size_t size_ = 0;
  std::vector<BbtEntry> far_;  // entries whose offset does not fit 48 bits, in tree order
  bool in_order_ = true;       // whether every key added so far is at least the one before
};

}  // namespace pff::detail
