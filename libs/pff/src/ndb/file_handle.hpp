// file_handle.hpp - the read-only OS file behind a PstFile, read by position.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace pff::detail {

/// Owns one read-only file descriptor; closed on destruction.
class FileHandle {
 public:
  /// Opens `path` for reading only. The error is the system's description.
  [[nodiscard]] static std::expected<FileHandle, std::string> open_read_only(const std::filesystem::path& path);

  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  /// The size the file system reports now.
  [[nodiscard]] std::expected<std::uint64_t, std::string> size() const;

  /// Reads at `offset` until `out` is full or the file ends; returns the number of bytes read.
  /// Interrupted reads are retried.
  [[nodiscard]] std::expected<std::size_t, std::string> read_some_at(std::uint64_t offset,
                                                                     std::span<std::uint8_t> out) const;

  /// Fills `out` completely from `offset`; the end of the file before that is an error.
  [[nodiscard]] std::expected<void, std::string> read_exact_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> out) const;

 private:
  explicit FileHandle(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pff::detail
