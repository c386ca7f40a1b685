// archive_output.hpp - where the writer's bytes go: a growing in-memory image, or a file that
// is streamed out in large chunks so that archives of any size need little memory.
//
// Writers append at the end through `tail()` (a buffer whose end is the current file position)
// and call `commit()` after each piece; the file mode flushes the buffer once it is large. The
// header, written last, goes back to offset 0 with `write_at`.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "pst_writer/bytes.hpp"

namespace pst_writer {

class ArchiveOutput {
 public:
  /// An output that keeps every byte in memory; `take_image` hands them over.
  [[nodiscard]] static ArchiveOutput in_memory();
  /// An output that creates (or truncates) `path` and streams into it.
  [[nodiscard]] static std::expected<ArchiveOutput, std::string> to_file(const std::filesystem::path& path);

  ArchiveOutput(ArchiveOutput&& other) noexcept;
  ArchiveOutput& operator=(ArchiveOutput&& other) noexcept;
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;
  ~ArchiveOutput();

  /// The file offset the next appended byte gets.
  [[nodiscard]] std::uint64_t position() const noexcept { return flushed_ + buffer_.size(); }
  /// The pending bytes; append to it, then call `commit`.
  [[nodiscard]] Bytes& tail() noexcept { return buffer_; }
  /// Appends zeros up to the next multiple of `alignment`.
  void pad_to(std::uint64_t alignment);
  /// Lets the file mode write out a full buffer. A write failure is kept and reported by `finish`.
  void commit();
  /// Overwrites bytes already written (or still pending) at `offset`.
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  /// Writes out what is pending and closes the file; the first failure of any write, if any.
  [[nodiscard]] std::expected<void, std::string> finish();
  /// The whole image of an in-memory output (empty for a file output).
  [[nodiscard]] Bytes take_image() noexcept { return std::move(buffer_); }

 private:
  explicit ArchiveOutput(int fd) noexcept : fd_(fd) {}
  void flush();
  void fail(const std::string& what);

  int fd_ = -1;                // -1 for the in-memory mode
  std::uint64_t flushed_ = 0;  // bytes already in the file
  Bytes buffer_;
  std::string error_;  // the first write failure, sticky
};

}  // namespace pst_writer
