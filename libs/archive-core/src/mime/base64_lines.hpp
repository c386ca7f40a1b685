// base64_lines.hpp - base64 body lines written to a sink as the bytes arrive.
//
// Bytes are fed in chunks of any size; every 57 bytes become one line of 76 characters and
// CR LF at once, and at most 56 bytes wait between chunks. Lines are gathered into a small
// batch so that a large chunk reaches the sink in few writes; every chunk's lines have
// reached the sink before `feed` returns. The output equals `write_base64_lines` of all bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/io/byte_sink.hpp"

namespace archive {

inline constexpr std::size_t kBase64LineBytes = 57;  // input bytes of one 76-character line

class Base64LineWriter {
 public:
  explicit Base64LineWriter(ByteSink& out) noexcept : out_(out) {}

  /// Encodes and writes every complete line the bytes make; keeps the rest pending.
  [[nodiscard]] std::expected<void, WriteError> feed(std::span<const std::uint8_t> bytes);

  /// Writes the pending bytes as a last, shorter line, if there are any.
  [[nodiscard]] std::expected<void, WriteError> finish();

 private:
  static constexpr std::size_t kLineChars = 78;  // 76 characters and CR LF
  static constexpr std::size_t kBatchLines = 84;

  void encode_line(std::span<const std::uint8_t> line) noexcept;
  [[nodiscard]] std::expected<void, WriteError> write_batch();

  ByteSink& out_;
  std::array<std::uint8_t, kBase64LineBytes> pending_{};
  std::size_t pending_size_ = 0;
  std::array<char, kLineChars * kBatchLines> batch_{};
  std::size_t batch_size_ = 0;
};

}  // namespace archive
