// unique_fd.hpp - sole ownership of one POSIX file descriptor, and the system's error texts.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace archive {

/// The system's text for an errno value ("No such file or directory").
[[nodiscard]] inline std::string system_error_text(int error_number) {
  return std::system_category().message(error_number);
}

/// Owns a descriptor: closes it when destroyed unless `close` already did. Move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  /// Gives up ownership: the caller closes the descriptor.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

  /// Closes the descriptor and reports close's own failure (errno), 0 on success. The
  /// descriptor is released either way: close is never retried.
  [[nodiscard]] int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  void reset() {
    if (fd_ >= 0) static_cast<void>(::close(std::exchange(fd_, -1)));
  }

  int fd_ = -1;
};

}  // namespace archive
