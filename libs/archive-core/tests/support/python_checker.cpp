// python_checker.cpp - posix_spawn of the interpreter (or another reader) with its standard output
// on a pipe.
#include "python_checker.hpp"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace archive::testing {
namespace {

/// Closes the descriptor it holds when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  [[nodiscard]] int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

/// Owns the spawn's file actions for the duration of the call.
class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

std::string read_all(int fd) {
  std::string text;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got > 0) {
      text.append(chunk.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::filesystem::path checker_script(std::string_view name) {
  return std::filesystem::path(QUILLMERE_TEST_SUPPORT_DIR) / "python" / name;
}

CheckerRun run_checker(std::string_view script, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{PYTHON3_EXECUTABLE, checker_script(script).string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_program(std::move(words));
}

CheckerRun run_program(std::vector<std::string> words) {
  CheckerRun run;
  if (words.empty()) return run;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return run;
  Descriptor read_end(ends[0]);
  Descriptor write_end(ends[1]);
  FileActions actions;
  if (!actions.ok() || ::posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO) != 0) {
    return run;
  }
  pid_t child = 0;
  if (::posix_spawn(&child, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) return run;
  write_end.reset();  // the child holds the only write end now, so reading ends when it exits
  run.output = read_all(read_end.get());
  run.exit_code = wait_for(child);
  return run;
}

}  // namespace archive::testing
