// trace.cpp - the trace line, its time, and the environment read once.
#include "shell/commands/trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace shell {

namespace {

/// Writes all of `bytes` to `fd`, retrying short writes and interruptions; false on failure.
bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

/// Appends `line` to the file at `path`, created when missing; any failure loses the line.
void append_to_file(const std::filesystem::path& path, std::string_view line) noexcept {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  (void)write_all(fd, line);
  (void)::close(fd);
}

/// One write of the whole line to standard error; a process without one loses it silently.
void write_to_standard_error(std::string_view line) noexcept { (void)write_all(STDERR_FILENO, line); }

bool present(const char* name) noexcept { return std::getenv(name) != nullptr; }

}  // namespace

std::uint64_t whole_milliseconds(TraceClock::duration elapsed) noexcept {
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::uint64_t ProcessStart::elapsed_ms() const noexcept {
  if (!instant_) return 0;
  return whole_milliseconds(TraceClock::now() - *instant_);
}

Trace Trace::from_environment(ProcessStart process_start, Sink standard_error) {
  TraceSettings settings{.enabled = present("QUILLMERE_TRACE"), .startup = present("QUILLMERE_TRACE_STARTUP")};
  if (const char* file = std::getenv("QUILLMERE_TRACE_FILE")) settings.file.emplace(file);
  return Trace(std::move(settings), process_start, std::move(standard_error));
}

Trace::Trace(TraceSettings settings, ProcessStart process_start, Sink standard_error)
    : settings_(std::move(settings)), process_start_(process_start), standard_error_(std::move(standard_error)) {}

void Trace::trace_line(std::string_view message) const noexcept {
  try {
    const std::string line = fmt::format("[{} ms] {}\n", process_start_.elapsed_ms(), message);
    if (standard_error_) {
      standard_error_(line);
    } else {
      write_to_standard_error(line);
    }
    if (settings_.file) append_to_file(*settings_.file, line);
  } catch (...) {  // NOLINT(bugprone-empty-catch): a line that cannot be made or written is lost
  }
}

}  // namespace shell
