// byte_sink.hpp - the one output interface every writer of the project writes through.
//
// A sink accepts bytes (possibly fewer than offered), flushes, and reports failures as values.
// Files, in-memory buffers, discarding sinks, hashing wrappers and the mbox line writer are
// all sinks, so the EML writer and the exporters never care where their bytes go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace archive {

enum class WriteErrorKind {
  Interrupted,  // retry the same write
  WriteZero,    // the sink accepted nothing of a non-empty write
  Other,
};

struct WriteError {
  WriteErrorKind kind = WriteErrorKind::Other;
  std::string message;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  /// Offers `bytes`; returns how many leading bytes the sink took (at most bytes.size()).
  [[nodiscard]] virtual std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) = 0;

  /// Pushes buffered bytes on to where they are stored.
  [[nodiscard]] virtual std::expected<void, WriteError> flush() = 0;

  /// Writes every byte by repeated `write`: interrupted writes are retried, a write that takes
  /// nothing of a non-empty rest fails with "failed to write whole buffer" (WriteZero), any
  /// other error is returned. Bytes taken before an error stay taken.
  [[nodiscard]] virtual std::expected<void, WriteError> write_all(std::span<const std::uint8_t> bytes);

  /// Text convenience over write_all.
  [[nodiscard]] std::expected<void, WriteError> write_all(std::string_view text) {
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
};

}  // namespace archive
