// chunked_array.hpp - a growing array of trivially copyable values for the reader's largest
// collections: a small vector while it holds a few thousand, then chunks of 2 MiB mapped whole
// (large_buffer.hpp) that never move, so that millions of values are written once and never
// copied as a single array would be each time it grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "large_buffer.hpp"

namespace pff::detail {

template <typename T>
class ChunkedArray {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(LargeBuffer::kUnit % sizeof(T) == 0);

 public:
  static constexpr std::size_t kChunkValues = LargeBuffer::kUnit / sizeof(T);
  /// The most values kept in one small vector before the chunks take over.
  static constexpr std::size_t kSmallValues = 4096;

  void push_back(const T& value) {
    if (next_ == end_) make_room();
    *next_++ = value;
    ++size_;
  }

  [[nodiscard]] T& operator[](std::size_t i) noexcept {
    return chunks_.empty() ? small_[i] : chunk(i / kChunkValues)[i % kChunkValues];
  }
  [[nodiscard]] const T& operator[](std::size_t i) const noexcept {
    return chunks_.empty() ? small_[i] : chunk(i / kChunkValues)[i % kChunkValues];
  }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] T& back() noexcept { return (*this)[size_ - 1]; }

  /// Keeps the first `count` values (at most `size()`) and gives back the chunks past them.
  void truncate(std::size_t count) {
    size_ = std::min(size_, count);
    if (chunks_.empty()) {
      next_ = small_.data() + size_;
      return;
    }
    const std::size_t used = std::max<std::size_t>(1, (size_ + kChunkValues - 1) / kChunkValues);
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(used), chunks_.end());
    next_ = chunk(used - 1) + (size_ - (used - 1) * kChunkValues);
    end_ = chunk(used - 1) + kChunkValues;
  }

  /// Appends every value to `out`, in order; memory `out` takes for many values is advised to
  /// use huge pages before they are written.
  void append_to(std::vector<T>& out) const {
    out.reserve(out.size() + size_);
    advise_huge_pages(out.data() + out.size(), size_ * sizeof(T));
    if (chunks_.empty()) {
      out.insert(out.end(), small_.data(), small_.data() + size_);
      return;
    }
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const T* first = chunk(c);
      out.insert(out.end(), first, first + std::min(kChunkValues, size_ - c * kChunkValues));
    }
  }

 private:
  [[nodiscard]] T* chunk(std::size_t c) const noexcept { return static_cast<T*>(chunks_[c].data()); }

  /// Makes room for one more value: a larger small vector, or one more chunk. Kept out of line
  /// so that `push_back` stays small enough to be inlined in the loops that fill the array.
  [[gnu::noinline]] void make_room() {
    if (chunks_.empty() && size_ < kSmallValues) {
      small_.resize(std::min(kSmallValues, std::max<std::size_t>(256, 2 * small_.size())));
      next_ = small_.data() + size_;
      end_ = small_.data() + small_.size();
      return;
    }
    chunks_.emplace_back(LargeBuffer::kUnit);
    T* fresh = chunk(chunks_.size() - 1);
    next_ = fresh;
    if (chunks_.size() == 1) {
      next_ = std::copy(small_.data(), small_.data() + size_, fresh);
      small_ = {};
    }
    end_ = fresh + kChunkValues;
  }

  std::vector<T> small_;             // every value while there are at most kSmallValues
  std::vector<LargeBuffer> chunks_;  // every value after that
  std::size_t size_ = 0;
  T* next_ = nullptr;  // where the next value goes
  T* end_ = nullptr;   // the end of the small vector or last chunk that `next_` is in
};

}  // namespace pff::detail
