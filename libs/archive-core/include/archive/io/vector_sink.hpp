// vector_sink.hpp - a byte sink that collects everything in memory.
//
// Used where a whole output is wanted as bytes (tests, small texts built through a writer).
//
//   archive::VectorSink sink;
//   if (auto written = sink.write_all("hello"); !written) { /* never fails */ }
//   std::vector<std::uint8_t> bytes = sink.take();
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/io/byte_sink.hpp"

namespace archive {

class VectorSink final : public ByteSink {
 public:
  using ByteSink::write_all;

  /// Appends every byte offered; never fails.
  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override;
  /// Nothing is buffered; always succeeds.
  [[nodiscard]] std::expected<void, WriteError> flush() override { return {}; }

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  /// The bytes as text (for tests and diagnostics).
  [[nodiscard]] std::string_view text() const noexcept {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  /// Hands the collected bytes over and leaves the sink empty.
  [[nodiscard]] std::vector<std::uint8_t> take() noexcept { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace archive
