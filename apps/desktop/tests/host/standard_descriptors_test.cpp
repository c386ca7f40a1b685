// standard_descriptors_test.cpp - closed standard descriptors opened on /dev/null, open ones
// left alone; each case runs in a child process, whose own descriptors it closes.
#include "shell/host/standard_descriptors.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

// Exit statuses of the child: 0 when every check held, else the first that failed.
enum ChildStatus : int {
  kAllHeld = 0,
  kCallFailed = 10,
  kStillClosed = 20,
  kNotNull = 30,
  kWrongMode = 40,
  kChanged = 50,
  kCannotStat = 60
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The child: closes `closed`, calls the function, checks all three descriptors.
int run_child(const std::vector<int>& closed) {
  struct stat null_device {};
  if (::stat("/dev/null", &null_device) != 0) return kCannotStat;
  std::array<struct stat, 3> before{};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fstat(fd, &before[static_cast<std::size_t>(fd)]) != 0) return kCannotStat;
  }
  for (const int fd : closed) ::close(fd);
  if (!open_closed_standard_descriptors()) return kCallFailed;
  for (int fd = 0; fd < 3; ++fd) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return kStillClosed + fd;
    const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
    if (!was_closed) {
      if (!same_file(now, before[static_cast<std::size_t>(fd)])) return kChanged + fd;
      continue;
    }
    if (!S_ISCHR(now.st_mode) || now.st_rdev != null_device.st_rdev) return kNotNull + fd;
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (mode != (fd == 0 ? O_RDONLY : O_WRONLY)) return kWrongMode + fd;
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) return kWrongMode + fd;
  }
  return kAllHeld;
}

// The child's exit status, or -1 when it did not exit normally within 20 s.
int status_of_child(const std::vector<int>& closed) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(run_child(closed));
  if (child < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndOpenOnesKept) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    std::string name;
    for (const int fd : closed) name += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + name);
    EXPECT_EQ(status_of_child(closed), kAllHeld);
  }
}

}  // namespace
}  // namespace shell
