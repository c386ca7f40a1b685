// bounded_buffer_sink.hpp - a byte sink that keeps what it is given in memory, up to a limit of
// its own and, when given one, within a budget it shares with other sinks: a write that would
// pass either fails and is not taken. What a sink took from the budget goes back when it goes.
#pragma once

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
    if (shared_budget_ != nullptr) shared_budget_->fetch_add(bytes_.size(), std::memory_order_relaxed);
  }

  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() > limit_ - bytes_.size() || !take_from_budget(bytes.size())) {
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
  std::vector<std::uint8_t> bytes_;
  bool overflowed_ = false;
};

}  // namespace archive
