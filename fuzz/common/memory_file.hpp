// memory_file.hpp - bytes given a file name without touching the disk, so that a fuzz input
// can be opened by readers that take a path.
//
// The bytes live in an anonymous memory file; `path()` names it through /proc/self/fd, which
// a reader opens as it would any file. One MemoryFile is refilled for every input.
//
//   auto file = quillmere_fuzz::MemoryFile::create();
//   if (file && file->assign(bytes)) archive::ArchiveSource::open(file->path());
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace quillmere_fuzz {

class MemoryFile {
 public:
  [[nodiscard]] static std::expected<MemoryFile, std::string> create();

  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  /// Replaces the whole content with `bytes`; false when the memory file refused them.
  [[nodiscard]] bool assign(std::span<const std::uint8_t> bytes);
  /// A path that opens the memory file.
  [[nodiscard]] std::filesystem::path path() const;

 private:
  explicit MemoryFile(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace quillmere_fuzz
