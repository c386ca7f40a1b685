// block_index.hpp - where each block lies, by block id: the block B-tree's leaf entries kept
// as one sorted sequence of 16-byte slots, stored in chunks of 2 MiB.
//
// A slot holds the block id's key (bit 0 cleared) and, packed in the second word, the offset
// in its low 48 bits and the data size in its high 16. Offsets that do not fit 48 bits lie
// beyond any file a disk holds, but a damaged entry may name one and its read error quotes it,
// so such entries keep their full offset in a small side list and their slot holds the marker
// offset 2^48 - 1. Entries are added in tree order; where a damaged tree lists one block id
// twice, the later entry wins. The slots are a chunked array (chunked_array.hpp): an index of
// millions of blocks is written once, and a small file's index is one small array.
//
// Beside the slots, `finish` keeps the key of every 32nd slot in one plain array: a search
// first narrows to one run of 32 slots there (an array of 1/64 the slots' size, which stays in
// the cache between searches), then reads a few lines of that run, where a search of the whole
// sequence would miss the cache at nearly every one of its last steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chunked_array.hpp"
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
  /// Appends leaf entries, in tree order.
  void add(std::span<const BbtEntry> entries);
  /// Sorts by block id when the tree was out of order and keeps the last entry of each id.
  void finish();

  /// The place of block `bid` (bit 0 ignored), or nothing when the index lacks it. Searches all
  /// the slots when some were added after the last `finish`.
  [[nodiscard]] std::optional<BlockPlace> find(Bid bid) const noexcept;
  [[nodiscard]] std::size_t size() const noexcept { return slots_.size(); }

 private:
  struct Slot {
    Bid key;
    std::uint64_t place;  // ib in bits 0-47, cb in bits 48-63
  };
  static_assert(sizeof(Slot) == 16);
  /// Slots per sample: a run of them spans 8 cache lines.
  static constexpr std::size_t kSampleStride = 32;

  /// The first slot whose key is not below `key` (`size()` when there is none).
  [[nodiscard]] std::size_t lower_bound(Bid key) const noexcept;
  /// The first slot of [first, first + count) whose key is not below `key`, else first + count.
  [[nodiscard]] std::size_t lower_bound_in(Bid key, std::size_t first, std::size_t count) const noexcept;

  ChunkedArray<Slot> slots_;
  std::vector<Bid> samples_;   // the key of slot 0, 32, 64, ... as of the last `finish`
  std::size_t sampled_ = 0;    // the slot count `samples_` was taken over
  std::vector<BbtEntry> far_;  // entries whose offset does not fit 48 bits, in tree order
  Bid last_key_ = 0;           // the key of the slot added last
  bool in_order_ = true;       // whether every key added so far is at least the one before
};

}  // namespace pff::detail
