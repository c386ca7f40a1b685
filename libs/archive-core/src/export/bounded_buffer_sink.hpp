// bounded_buffer_sink.hpp - a byte sink that keeps what it is given in memory, up to a limit of
// its own and, when given one, within a budget it shares with other sinks: a write that would
// pass either fails and is not taken. What a sink took from the budget goes back when it goes.
//
// A sink takes room from the budget ahead of its writes, doubling as it grows, so that most
// writes touch neither the budget nor the allocator; when the budget is short of a whole step
// it takes exactly what the write needs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "archive/io/byte_sink.hpp"

namespace archive {

class BoundedBufferSink final : public ByteSink {
 public:
  using ByteSink::write_all;

  explicit BoundedBufferSink(std::size_t limit, std::atomic<std::size_t>* shared_budget = nullptr) noexcept
      : limit_(limit), shared_budget_(shared_budget) {}
  BoundedBufferSink(const BoundedBufferSink&) = delete;
  BoundedBufferSink& operator=(const BoundedBufferSink&) = delete;
  ~BoundedBufferSink() override {
    if (shared_budget_ != nullptr) shared_budget_->fetch_add(room_, std::memory_order_relaxed);
  }

  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() > limit_ - bytes_.size() || !make_room(bytes_.size() + bytes.size())) {
      overflowed_ = true;
      return std::unexpected(WriteError{WriteErrorKind::Other, "message larger than the conversion buffer"});
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return bytes.size();
  }
  [[nodiscard]] std::expected<void, WriteError> flush() override { return {}; }

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  /// Whether a write was refused for the limit or the budget.
  [[nodiscard]] bool overflowed() const noexcept { return overflowed_; }

 private:
  static constexpr std::size_t kFirstRoom = 4096;

  /// Room for `needed` bytes in all (never past the limit), taken from the budget.
  bool make_room(std::size_t needed) {
    if (needed <= room_) return true;
    const std::size_t step = std::min(limit_, std::max({needed, 2 * room_, kFirstRoom}));
    std::size_t room = step;
    if (!take_from_budget(step - room_)) {
      room = needed;
      if (!take_from_budget(needed - room_)) return false;
    }
    room_ = room;
    bytes_.reserve(room_);
    return true;
  }

  bool take_from_budget(std::size_t size) noexcept {
    if (shared_budget_ == nullptr) return true;
    std::size_t left = shared_budget_->load(std::memory_order_relaxed);
    do {
      if (left < size) return false;
    } while (!shared_budget_->compare_exchange_weak(left, left - size, std::memory_order_relaxed));
    return true;
  }

  std::size_t limit_;
  std::atomic<std::size_t>* shared_budget_;
  std::size_t room_ = 0;  // taken from the budget, and reserved in bytes_
  std::vector<std::uint8_t> bytes_;
  bool overflowed_ = false;
};

}  // namespace archive
