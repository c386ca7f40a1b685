// buffered_file_sink.hpp - a byte sink that writes a file through an 8192-byte buffer.
//
// Small writes are copied into the buffer and accepted at once; when a write does not fit, the
// buffer is written out first and a write at least as large as the buffer goes straight to the
// file. `close` flushes and closes and reports every error; the destructor closes too but can
// only drop its errors, so a caller that cares about the file calls `close` (or `flush`) first.
//
//   auto file = archive::BufferedFileSink::create(path);
//   if (!file) return std::unexpected(file.error());
//   if (auto done = (*file)->write_all("text"); !done) ...
//   if (auto closed = (*file)->close(); !closed) ...
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "archive/io/byte_sink.hpp"

namespace archive {

class BufferedFileSink final : public ByteSink {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  /// Creates (or truncates) the file at `path` for writing. Fails with the system's reason.
  [[nodiscard]] static std::expected<std::unique_ptr<BufferedFileSink>, WriteError> create(
      const std::filesystem::path& path);
  /// Takes over `fd`, a descriptor open for writing, which is closed when the sink goes (and
  /// at once when this fails).
  [[nodiscard]] static std::expected<std::unique_ptr<BufferedFileSink>, WriteError> adopt(int fd);

  BufferedFileSink(const BufferedFileSink&) = delete;
  BufferedFileSink& operator=(const BufferedFileSink&) = delete;
  ~BufferedFileSink() override;

  using ByteSink::write_all;

  /// Copies what fits into the buffer; otherwise writes the buffer out first and then either
  /// buffers the bytes or, for a write of kBufferSize bytes or more, writes them through.
  /// Returns how many bytes were taken. Fails after `close`.
  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override;

  /// Writes the buffered bytes to the file. On failure the bytes not yet written stay buffered.
  [[nodiscard]] std::expected<void, WriteError> flush() override;

  /// Flushes, then forces the file's data to the disk (fsync), so that a rename that follows
  /// cannot land a name on bytes that a crash would lose.
  [[nodiscard]] std::expected<void, WriteError> sync();

  /// Flushes, then closes the file. The sink takes no more bytes afterwards, even on failure.
  [[nodiscard]] std::expected<void, WriteError> close();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

  explicit BufferedFileSink(FileHandle file) noexcept : file_(std::move(file)) {}

  /// One write to the file of at most `bytes.size()` bytes; the number it took.
  [[nodiscard]] std::expected<std::size_t, WriteError> write_to_file(std::span<const std::uint8_t> bytes);

  FileHandle file_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t buffered_ = 0;  // bytes of buffer_ not yet written, always at the front
};

}  // namespace archive
