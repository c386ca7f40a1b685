// closed_descriptors_test.cpp - the built program started with standard descriptors closed: a
// quick exit still exits with its status, and with a display (Xvfb) descriptor 2 is /dev/null,
// not the display connection or any other file the program opened.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Start {
  std::vector<std::string> arguments;
  std::vector<int> closed;
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts `program` in a process group of its own with the descriptors of `start` closed. The
// child's own standard output and error go to /dev/null unless closed.
pid_t start_process(const std::string& program, const Start& start) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setpgid(0, 0);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
  if (null > 2) ::close(null);
  for (const int fd : start.closed) ::close(fd);
  for (const auto& [name, value] : start.environment) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// The exit status once the process has exited, or nothing after `limit`.
std::optional<int> wait_exit(pid_t child, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends the process group of `child` (only processes this test started), gently and then not.
void end_group(pid_t child) {
  ::kill(-child, SIGTERM);
  if (wait_exit(child, 10s)) return;
  ::kill(-child, SIGKILL);
  static_cast<void>(wait_exit(child, 10s));
}

std::string link_target(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.string();
}

// Whether one of the process's descriptors is a socket (the display connection).
bool has_socket(pid_t pid) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
    if (link_target(entry.path()).starts_with("socket:")) return true;
  }
  return false;
}

TEST(ClosedDescriptors, AQuickExitStillGivesItsStatus) {
  for (const std::vector<int>& closed : std::vector<std::vector<int>>{{2}, {0, 2}, {0, 1, 2}}) {
    SCOPED_TRACE(closed.size());
    const pid_t child = start_process(QUILLMERE_PROGRAM, {.arguments = {"--no-such-option"}, .closed = closed});
    ASSERT_GT(child, 0);
    const std::optional<int> status = wait_exit(child, 60s);
    if (!status) end_group(child);
    EXPECT_EQ(status, 2);
  }
}

// The display server on a free display number, ended with the test.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    std::array<int, 2> pipe_ends{};
    if (::pipe(pipe_ends.data()) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::close(pipe_ends[0]);
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
      const std::string fd_text = std::to_string(pipe_ends[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // Xvfb writes the display number once it accepts connections; 30 s at most.
    const auto deadline = Clock::now() + 30s;
    ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    std::string number;
    while (Clock::now() < deadline && (number.empty() || number.back() != '\n')) {
      char c = 0;
      const ssize_t got = ::read(pipe_ends[0], &c, 1);
      if (got == 1) {
        number.push_back(c);
      } else if (got == 0) {
        break;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    ::close(pipe_ends[0]);
    if (!number.empty() && number.back() == '\n') display_ = ":" + number.substr(0, number.size() - 1);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay() {
    if (pid_ > 0) end_group(pid_);
  }

  [[nodiscard]] const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(ClosedDescriptors, WithADisplayStandardErrorIsDevNull) {
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const archive::testing::ScratchFolder scratch;
  const std::string home = scratch.path().string();
  const pid_t child = start_process(QUILLMERE_PROGRAM, {.arguments = {},
                                                        .closed = {0, 2},
                                                        .environment = {{"DISPLAY", display.name()},
                                                                        {"HOME", home},
                                                                        {"XDG_CACHE_HOME", home + "/cache"},
                                                                        {"XDG_CONFIG_HOME", home + "/config"},
                                                                        {"XDG_DATA_HOME", home + "/data"},
                                                                        {"QUILLMERE_TRACE", "1"}}});
  ASSERT_GT(child, 0);
  // Once the display connection is open, the descriptors it could have taken are settled.
  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline && !has_socket(child) && !wait_exit(child, 0s)) std::this_thread::sleep_for(20ms);
  const fs::path fds = fs::path("/proc") / std::to_string(child) / "fd";
  const std::string standard_input = link_target(fds / "0");
  const std::string standard_error = link_target(fds / "2");
  const bool connected = has_socket(child);
  end_group(child);
  ASSERT_TRUE(connected) << "the program never connected to the display";
  EXPECT_EQ(standard_input, "/dev/null");
  EXPECT_EQ(standard_error, "/dev/null");
}

}  // namespace
