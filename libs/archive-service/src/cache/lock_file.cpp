// lock_file.cpp - open, flock and identity checks of lock files over POSIX calls.
#include "cache/lock_file.hpp"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace service {
namespace {

// O_NONBLOCK keeps a FIFO or device planted under a lock file's name from stalling the open;
// it changes nothing for a regular file.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
constexpr mode_t kLockFileMode = 0600;

/// The new descriptor, or the errno value of the failure.
std::expected<int, int> open_retrying(const std::filesystem::path& path, int flags) noexcept {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, kLockFileMode);
    if (fd >= 0) return fd;
    if (errno != EINTR) return std::unexpected(errno);
  }
}

}  // namespace

LockFile::LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockFile::~LockFile() { close(); }

std::expected<LockFile, int> LockFile::create_new(const std::filesystem::path& path) {
  const auto fd = open_retrying(path, kOpenFlags | O_CREAT | O_EXCL);
  if (!fd) return std::unexpected(fd.error());
  return LockFile(*fd);
}

std::expected<LockFile, int> LockFile::open_existing(const std::filesystem::path& path) {
  const auto fd = open_retrying(path, kOpenFlags);
  if (!fd) return std::unexpected(fd.error());
  return LockFile(*fd);
}

LockAttempt LockFile::try_lock() noexcept {
  if (fd_ < 0) return LockAttempt::Failed;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return LockAttempt::Taken;
    if (errno == EWOULDBLOCK) return LockAttempt::HeldElsewhere;
    if (errno != EINTR) return LockAttempt::Failed;
  }
}

bool LockFile::is_file_at(const std::filesystem::path& path) const noexcept {
  struct stat opened {};
  struct stat named {};
  if (fd_ < 0 || ::fstat(fd_, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void LockFile::close() noexcept {
  // close is never retried: on Linux the descriptor is gone even when close reports EINTR.
  if (fd_ >= 0) static_cast<void>(::close(std::exchange(fd_, -1)));
}

}  // namespace service
