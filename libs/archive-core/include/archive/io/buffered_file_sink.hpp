// buffered_file_sink.hpp - a byte sink that writes a file through a buffer (8192 bytes unless
// the opener asks for more).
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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "archive/io/byte_sink.hpp"
#include "archive/io/file_identity.hpp"

namespace archive {

class EarlyDiskFlush;

/// How an export opens one of its output files.
struct OutputOptions {
  bool append = false;  // false: create or truncate; true: create or append
  /// The file that must never be written (the source archive): opening it fails before any
  /// byte of it changes.
  std::optional<FileIdentity> keep_away_from;
  /// The buffer's size: a file that takes many messages one after another is written in fewer,
  /// larger pieces. Never below kBufferSize.
  std::size_t buffer_size = 0;
  /// When not 0, the system is asked to start writing the file's new bytes to the disk each
  /// time this many more have been written, without waiting for it: the forced write at the end
  /// then finds most of them already there, instead of waiting for all of them at once.
  std::uint64_t start_writeback_every = 0;
  /// When set, told of every write to the file (from the one thread that writes it), so that
  /// the device is made to take the run's bytes every so often (see early_disk_flush.hpp). It
  /// must outlive the file.
  EarlyDiskFlush* early_flush = nullptr;
};

class BufferedFileSink final : public ByteSink {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  /// Creates (or truncates) the file at `path` for writing. Fails with the system's reason.
  [[nodiscard]] static std::expected<std::unique_ptr<BufferedFileSink>, WriteError> create(
      const std::filesystem::path& path);
  /// Takes over `fd`, a descriptor open for writing, which is closed when the sink goes (and
  /// at once when this fails).
  [[nodiscard]] static std::expected<std::unique_ptr<BufferedFileSink>, WriteError> adopt(int fd);

  /// Opens `path` for an export's output: never through a symbolic link, truncated (unless
  /// appending) only after the file is known not to be `keep_away_from`. Fails with the
  /// system's error text, or with the refusal "the output location must be different from
  /// the source archive".
  [[nodiscard]] static std::expected<std::unique_ptr<BufferedFileSink>, WriteError> create(
      const std::filesystem::path& path, const OutputOptions& options);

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

  BufferedFileSink(FileHandle file, const OutputOptions& options);
  [[nodiscard]] static std::expected<std::unique_ptr<BufferedFileSink>, WriteError> adopt(int fd,
                                                                                          const OutputOptions& options);

  /// One write to the file of at most `bytes.size()` bytes; the number it took.
  [[nodiscard]] std::expected<std::size_t, WriteError> write_to_file(std::span<const std::uint8_t> bytes);
  /// Asks the system to start writing out what was written since the last time, once that is
  /// `start_writeback_every_` bytes.
  void start_writeback_when_due(std::size_t written);

  FileHandle file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffered_ = 0;  // bytes of buffer_ not yet written, always at the front
  std::uint64_t start_writeback_every_ = 0;
  std::uint64_t written_since_writeback_ = 0;
  EarlyDiskFlush* early_flush_ = nullptr;
};

}  // namespace archive
