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

void BlockIndex::add(const BbtEntry& entry) {
  const Bid key = bid_key(entry.bid);
  std::uint64_t place = pack(entry.ib, entry.cb);
  if (entry.ib >= kFarOffset) {
    far_.push_back(BbtEntry{key, entry.ib, entry.cb, entry.cref});
    place = pack(kFarOffset, entry.cb);
  }
  if (slots_.size() > 0) {
    // While the keys come in order, a repeated one is the slot just added, and the later
    // entry wins at once; out of order, `finish` sorts and keeps the last.
    if (in_order_ && key == last_key_) {
      slots_.back().place = place;
      return;
    }
    if (key < last_key_) in_order_ = false;
  }
  last_key_ = key;
  slots_.push_back(Slot{key, place});
}

// Flattened: this loop runs once for every block of the file, and a call for each costs more
// than the entry's own work.
[[gnu::flatten]] void BlockIndex::add(std::span<const BbtEntry> entries) {
  for (const BbtEntry& entry : entries) add(entry);
}

void BlockIndex::finish() {
  if (!in_order_) {
    // A sound tree lists its blocks in id order; only a damaged one needs the sort, which keeps
    // equal ids in tree order so that the last of them can be kept.
    const std::size_t size = slots_.size();
    std::vector<Slot> all;
    all.reserve(size);
    for (std::size_t i = 0; i < size; ++i) all.push_back(slots_[i]);
    std::stable_sort(all.begin(), all.end(), [](const Slot& a, const Slot& b) { return a.key < b.key; });
    // Keep the last slot of each run of equal keys.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if (i + 1 < size && all[i + 1].key == all[i].key) continue;
      slots_[kept++] = all[i];
    }
    slots_.truncate(kept);
    last_key_ = kept > 0 ? slots_.back().key : 0;
    in_order_ = true;
  }
  std::stable_sort(far_.begin(), far_.end(), [](const BbtEntry& a, const BbtEntry& b) { return a.bid < b.bid; });
  const std::size_t size = slots_.size();
  samples_.clear();
  samples_.reserve(size / kSampleStride + 1);
  for (std::size_t i = 0; i < size; i += kSampleStride) samples_.push_back(slots_[i].key);
  sampled_ = size;
}

std::size_t BlockIndex::lower_bound_in(Bid key, std::size_t first, std::size_t count) const noexcept {
  while (count > 0) {
    const std::size_t half = count / 2;
    if (slots_[first + half].key < key) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

std::size_t BlockIndex::lower_bound(Bid key) const noexcept {
  if (sampled_ != slots_.size()) return lower_bound_in(key, 0, slots_.size());
  // With j samples below `key`, slot (j - 1) * stride is below it and slot j * stride (if
  // any) is not: the answer is past the first and at most the second. The branch-free search
  // keeps the processor from guessing at each step over keys it has not read yet.
  const Bid* base = samples_.data();
  std::size_t n = samples_.size();
  if (n == 0) return 0;
  while (n > 1) {
    const std::size_t half = n / 2;
    base = base[half] < key ? base + half : base;
    n -= half;
  }
  const std::size_t below = static_cast<std::size_t>(base - samples_.data()) + (*base < key ? 1 : 0);
  if (below == 0) return 0;
  const std::size_t first = (below - 1) * kSampleStride + 1;
  const std::size_t last = std::min(slots_.size(), below * kSampleStride);
  return lower_bound_in(key, first, last - first);
}

std::optional<BlockPlace> BlockIndex::find(Bid bid) const noexcept {
  const Bid key = bid_key(bid);
  const std::size_t low = lower_bound(key);
  if (low == slots_.size() || slots_[low].key != key) return std::nullopt;
  const std::uint64_t place = slots_[low].place;
  const auto cb = static_cast<std::uint16_t>(place >> 48);
  const std::uint64_t ib = place & kOffsetMask;
  if (ib != kFarOffset) return BlockPlace{ib, cb};
  // The slot kept is the last entry of its id, so its offset is the last side entry of that id.
  const auto far = std::upper_bound(far_.begin(), far_.end(), key, [](Bid k, const BbtEntry& e) { return k < e.bid; });
  if (far == far_.begin() || std::prev(far)->bid != key) return std::nullopt;
  return BlockPlace{std::prev(far)->ib, cb};
}

}  // namespace pff::detail
