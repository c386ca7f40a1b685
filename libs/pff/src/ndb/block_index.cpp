// block_index.cpp - building and searching the sorted block slots.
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

void BlockIndex::push(Slot added) {
  if (chunks_.empty() || chunks_.back().size() == kChunkSlots) {
    chunks_.emplace_back();
    if (chunks_.size() > 1) chunks_.back().reserve(kChunkSlots);
  }
  chunks_.back().push_back(added);
  ++size_;
}

void BlockIndex::add(const BbtEntry& entry) {
  const Bid key = bid_key(entry.bid);
  if (size_ > 0 && key < slot(size_ - 1).key) in_order_ = false;
  if (entry.ib >= kFarOffset) {
    far_.push_back(BbtEntry{key, entry.ib, entry.cb, entry.cref});
    push(Slot{key, pack(kFarOffset, entry.cb)});
    return;
  }
  push(Slot{key, pack(entry.ib, entry.cb)});
}

void BlockIndex::finish() {
  if (!in_order_) {
    // A sound tree lists its blocks in id order; only a damaged one needs the sort, which keeps
    // equal ids in tree order so that the last of them can be kept.
    std::vector<Slot> all;
    all.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) all.push_back(slot(i));
    std::stable_sort(all.begin(), all.end(), [](const Slot& a, const Slot& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < size_; ++i) slot(i) = all[i];
    in_order_ = true;
  }
  // Keep the last slot of each run of equal keys.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    if (i + 1 < size_ && slot(i + 1).key == slot(i).key) continue;
    slot(kept++) = slot(i);
  }
  size_ = kept;
  chunks_.resize((size_ + kChunkSlots - 1) >> kChunkBits);
  if (!chunks_.empty()) chunks_.back().resize(size_ - ((chunks_.size() - 1) << kChunkBits));
  std::stable_sort(far_.begin(), far_.end(), [](const BbtEntry& a, const BbtEntry& b) { return a.bid < b.bid; });
}

std::optional<BlockPlace> BlockIndex::find(Bid bid) const noexcept {
  const Bid key = bid_key(bid);
  // The first slot whose key is not below `key`.
  std::size_t low = 0;
  std::size_t count = size_;
  while (count > 0) {
    const std::size_t half = count / 2;
    if (slot(low + half).key < key) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (low == size_ || slot(low).key != key) return std::nullopt;
  const std::uint64_t place = slot(low).place;
  const auto cb = static_cast<std::uint16_t>(place >> 48);
  const std::uint64_t ib = place & kOffsetMask;
  if (ib != kFarOffset) return BlockPlace{ib, cb};
  // The slot kept is the last entry of its id, so its offset is the last side entry of that id.
  const auto far = std::upper_bound(far_.begin(), far_.end(), key, [](Bid k, const BbtEntry& e) { return k < e.bid; });
  if (far == far_.begin() || std::prev(far)->bid != key) return std::nullopt;
  return BlockPlace{std::prev(far)->ib, cb};
}

}  // namespace pff::detail
