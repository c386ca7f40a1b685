// memory_file.cpp - the anonymous memory file behind a fuzz input.
#include "memory_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quillmere_fuzz {

// Keeps one fuzz input at a time in an anonymous memory file whose descriptor has a single owning
// object: a move leaves -1 behind, which the destructor and move assignment take as nothing to
// close.
std::expected<MemoryFile, std::string> MemoryFile::create() {
  const int fd = memfd_create("quillmere-fuzz-input", MFD_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string("memfd_create failed: ") + std::strerror(errno));
  return MemoryFile(fd);
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool MemoryFile::assign(std::span<const std::uint8_t> bytes) {
  // Emptying the file first drops the tail of a longer earlier input, which the writes below would
  // not cover.
  if (::ftruncate(fd_, 0) != 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The explicit offset lets a short write resume at `done`, whatever the descriptor's file
    // position.
    const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

std::filesystem::path MemoryFile::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace quillmere_fuzz
