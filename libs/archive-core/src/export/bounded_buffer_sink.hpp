// bounded_buffer_sink.hpp - a byte sink that keeps what it is given in memory, up to a limit:
// a write that would pass the limit fails and is not taken.
#pragma once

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

  explicit BoundedBufferSink(std::size_t limit) noexcept : limit_(limit) {}

  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() > limit_ - bytes_.size()) {
      overflowed_ = true;
      return std::unexpected(WriteError{WriteErrorKind::Other, "message larger than the conversion buffer"});
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return bytes.size();
  }
  [[nodiscard]] std::expected<void, WriteError> flush() override { return {}; }

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  /// Whether a write was refused for the limit.
  [[nodiscard]] bool overflowed() const noexcept { return overflowed_; }

 private:
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
  bool overflowed_ = false;
};

}  // namespace archive
