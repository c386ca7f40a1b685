// ids.hpp - block id and node id allocation the way the format hands them out.
//
// Block ids count in steps of 4: bit 0 is reserved (readers ignore it) and bit 1 marks an
// internal block (data tree or subnode tree). Data blocks therefore get 4, 8, 12 ... and
// internal blocks 6, 10, 14 ... from the same counter, so no two blocks ever share a key.
// Pages draw from a counter of their own, as the header keeps separate next-block and
// next-page ids. A node id is an index shifted left by five with the node type in the low bits.
#pragma once

#include <cstdint>

#include "pff/format.hpp"

namespace pst_writer {

/// Hands out block ids (for blocks) and page ids (for B-tree pages).
class BidAllocator {
 public:
  /// The next data block id: a multiple of 4, bit 1 clear.
  [[nodiscard]] pff::Bid next_data() noexcept { return take(next_block_); }
  /// The next internal block id: bit 1 set.
  [[nodiscard]] pff::Bid next_internal() noexcept { return take(next_block_) | 2; }
  /// The next page id.
  [[nodiscard]] pff::Bid next_page() noexcept { return take(next_page_); }

  /// The ids the header records as the next free ones.
  [[nodiscard]] pff::Bid peek_block() const noexcept { return next_block_; }
  [[nodiscard]] pff::Bid peek_page() const noexcept { return next_page_; }

 private:
  static pff::Bid take(pff::Bid& counter) noexcept {
    const pff::Bid bid = counter;
    counter += 4;
    return bid;
  }

  // Real files start their counters well above zero; any start works, and distinct ranges make
  // a page id never look like a block id in test output.
  pff::Bid next_block_ = 0x100;
  pff::Bid next_page_ = 0x10000000;
};

/// A node id of `type` (low five bits) and `index`.
[[nodiscard]] constexpr pff::Nid make_nid(std::uint32_t type, std::uint32_t index) noexcept {
  return (index << 5) | (type & 0x1F);
}

/// Well-known node ids of a message store.
namespace well_known_nid {
inline constexpr pff::Nid kMessageStore = 0x21;
inline constexpr pff::Nid kNameToIdMap = 0x61;
inline constexpr pff::Nid kRootFolder = 0x122;
}  // namespace well_known_nid

}  // namespace pst_writer
