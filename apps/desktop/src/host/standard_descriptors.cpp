// standard_descriptors.cpp - closed standard descriptors opened on /dev/null.
#include "shell/host/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

bool open_closed_standard_descriptors() noexcept {
  bool all_open = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened == -1) {
      all_open = false;
      continue;
    }
    // The lowest free number is `fd` itself once the ones below it are open; otherwise (one
    // below could not be opened) the descriptor is moved there.
    if (opened != fd) {
      if (::dup2(opened, fd) == -1) all_open = false;
      ::close(opened);
    }
  }
  return all_open;
}

}  // namespace shell
