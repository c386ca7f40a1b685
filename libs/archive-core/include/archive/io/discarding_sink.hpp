// discarding_sink.hpp - a byte sink that accepts everything and keeps nothing.
//
// Useful under a HashingWriter when only the count and digest of an output are wanted, and in
// benchmarks that measure the producer alone.
#pragma once

#include "archive/io/byte_sink.hpp"

namespace archive {

class DiscardingSink final : public ByteSink {
 public:
  using ByteSink::write_all;

  /// Takes every byte offered; never fails.
  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override {
    return bytes.size();
  }
  [[nodiscard]] std::expected<void, WriteError> flush() override { return {}; }
};

}  // namespace archive
