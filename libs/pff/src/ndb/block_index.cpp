// block_index.cpp - building and searching the sorted block array.
#include "block_index.hpp"

#include <algorithm>
#include <iterator>

namespace pff::detail {
namespace {

constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 48) - 1;
/// The offset a slot holds when the entry's own offset is in the side list.
constexpr std::uint64_t kFarOffset = kOffsetMask;

constexpr std::uint64_t pack(std::uint64_t ib, std::uint16_t cb) noexcept {
  return (ib & kOffsetMask) | (std::uint64_t{cb} << 48);
}

}  // namespace

void BlockIndex::add(const BbtEntry& entry) {
  const Bid key = bid_key(entry.bid);
  if (!slots_.empty() && key < slots_.back().key) in_order_ = false;
  if (entry.ib >= kFarOffset) {
    far_.push_back(BbtEntry{key, entry.ib, entry.cb, entry.cref});
    slots_.push_back(Slot{key, pack(kFarOffset, entry.cb)});
    return;
  }
  slots_.push_back(Slot{key, pack(entry.ib, entry.cb)});
}

void BlockIndex::finish() {
  const auto by_key = [](const auto& a, const auto& b) { return a.key < b.key; };
  // A sound tree lists its blocks in id order; only a damaged one needs the sort, which keeps
  // equal ids in tree order so that the last of them can be kept.
  if (!in_order_) std::stable_sort(slots_.begin(), slots_.end(), by_key);
  in_order_ = true;
  // Keep the last slot of each run of equal keys.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (i + 1 < slots_.size() && slots_[i + 1].key == slots_[i].key) continue;
    slots_[kept++] = slots_[i];
  }
  slots_.resize(kept);
  std::stable_sort(far_.begin(), far_.end(), [](const BbtEntry& a, const BbtEntry& b) { return a.bid < b.bid; });
}

std::optional<BlockPlace> BlockIndex::find(Bid bid) const noexcept {
  const Bid key = bid_key(bid);
  const auto found =
      std::lower_bound(slots_.begin(), slots_.end(), key, [](const Slot& slot, Bid k) { return slot.key < k; });
  if (found == slots_.end() || found->key != key) return std::nullopt;
  const auto cb = static_cast<std::uint16_t>(found->place >> 48);
  const std::uint64_t ib = found->place & kOffsetMask;
  if (ib != kFarOffset) return BlockPlace{ib, cb};
  // The slot kept is the last entry of its id, so its offset is the last side entry of that id.
  const auto far = std::upper_bound(far_.begin(), far_.end(), key, [](Bid k, const BbtEntry& e) { return k < e.bid; });
  if (far == far_.begin() || std::prev(far)->bid != key) return std::nullopt;
  return BlockPlace{std::prev(far)->ib, cb};
}

}  // namespace pff::detail
