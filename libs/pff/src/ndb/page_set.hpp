// page_set.hpp - the offsets of the pages a B-tree walk has read, so that each is read once.
//
// An open-addressing table of offsets, at most half full; a walk of a large archive's block
// B-tree adds a hundred thousand of them, which a node-based set would allocate one by one.
// Its memory grows only with the pages the walk reaches, so damage cannot make it large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "large_buffer.hpp"

namespace pff::detail {

class PageSet {
 public:
  /// Adds `offset`; false when it was there already.
  bool insert(std::uint64_t offset);
  [[nodiscard]] std::size_t size() const noexcept { return count_ + (has_zero_ ? 1 : 0); }
  /// Starts loading the slot where `insert(offset)` would look first. A walk that knows the
  /// pages it reads next asks for their slots together, so that their misses overlap.
  void prefetch(std::uint64_t offset) const noexcept {
    if (capacity_ != 0) __builtin_prefetch(slots_ + slot_of(offset, shift_));
  }

  /// Calls `visit` with every offset, in no particular order.
  template <typename Visit>
  void for_each(Visit visit) const {
    if (has_zero_) visit(std::uint64_t{0});
    for (std::size_t i = 0; i < capacity_; ++i) {
      if (slots_[i] != 0) visit(slots_[i]);
    }
  }

 private:
  void grow();
  [[nodiscard]] static std::size_t slot_of(std::uint64_t offset, unsigned shift) noexcept {
    // Fibonacci hashing: page offsets are multiples of the page size, and the product's high
    // bits spread them over the table.
    return static_cast<std::size_t>((offset * 0x9E3779B97F4A7C15) >> shift);
  }

  // 0 marks a free slot, so offset 0 is kept apart. The table is `small_` until it needs a
  // whole LargeBuffer unit, then `large_`; `slots_` points at whichever it is.
  std::vector<std::uint64_t> small_;
  std::optional<LargeBuffer> large_;
  std::uint64_t* slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0
  unsigned shift_ = 64;       // 64 - log2(capacity_)
  std::size_t count_ = 0;     // offsets in the table
  bool has_zero_ = false;
};

}  // namespace pff::detail
