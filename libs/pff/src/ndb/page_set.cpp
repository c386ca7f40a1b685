// page_set.cpp - inserting into the table of page offsets and doubling it.
#include "page_set.hpp"

#include <utility>

namespace pff::detail {
namespace {

constexpr std::size_t kFirstCapacity = 1024;

}  // namespace

bool PageSet::insert(std::uint64_t offset) {
  if (offset == 0) return !std::exchange(has_zero_, true);
  if (2 * (count_ + 1) > capacity_) grow();
  std::size_t i = slot_of(offset, shift_);
  while (slots_[i] != 0) {
    if (slots_[i] == offset) return false;
    i = (i + 1) & (capacity_ - 1);
  }
  slots_[i] = offset;
  ++count_;
  return true;
}

void PageSet::grow() {
  const std::size_t capacity = capacity_ == 0 ? kFirstCapacity : 2 * capacity_;
  std::vector<std::uint64_t> small;
  std::optional<LargeBuffer> large;
  std::uint64_t* slots = nullptr;
  if (capacity * sizeof(std::uint64_t) < LargeBuffer::kUnit) {
    small.assign(capacity, 0);
    slots = small.data();
  } else {
    large.emplace(capacity * sizeof(std::uint64_t));  // zeroed
    slots = static_cast<std::uint64_t*>(large->data());
  }
  unsigned shift = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift;
  for (std::size_t j = 0; j < capacity_; ++j) {
    const std::uint64_t offset = slots_[j];
    if (offset == 0) continue;
    std::size_t i = slot_of(offset, shift);
    while (slots[i] != 0) i = (i + 1) & (capacity - 1);
    slots[i] = offset;
  }
  small_ = std::move(small);
  large_ = std::move(large);
  slots_ = slots;
  capacity_ = capacity;
  shift_ = shift;
}

}  // namespace pff::detail
