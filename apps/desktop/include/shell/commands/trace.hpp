// trace.hpp - timed one-line traces of start-up and of the slow user-facing steps.
//
// Tracing is off unless the environment turns it on. Three variables count by their presence
// alone (any value, the empty one included), read once when the shell starts:
//
//   QUILLMERE_TRACE          every trace point but the start-up line writes its line
//   QUILLMERE_TRACE_FILE     each line is also appended to the file named by its value
//   QUILLMERE_TRACE_STARTUP  app_info writes the start-up line, whatever QUILLMERE_TRACE says
//
// A line is "[{} ms] {}\n": the whole milliseconds since the process started, then the message.
// It goes to standard error in one write and, when a file is named, is appended to that file in
// one write, the file opened and closed for each line. A file that cannot be opened or written
// loses that line and nothing else; a trace never changes what the command that wrote it does.
//
// The process start is a value, not a global: `main` takes it first thing and hands it to the
// one Trace, which the commands share by reference. A Trace never changes after it is made, so
// any thread may write through it.
//
//   const shell::ProcessStart PROCESS_START = shell::ProcessStart::now();   // first in main
//   const shell::Trace trace = shell::Trace::from_environment(PROCESS_START);
//   trace.point([&] { return fmt::format("open_archive: start “{}”", name); });
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The monotonic clock of every trace time and every duration a command reports.
using TraceClock = std::chrono::steady_clock;

/// Whole milliseconds of `elapsed`, rounded down; 0 for a negative span.
[[nodiscard]] std::uint64_t whole_milliseconds(TraceClock::duration elapsed) noexcept;

/// The instant `main` began, or none when it was never taken (times then count as 0 ms).
class ProcessStart {
 public:
  ProcessStart() = default;
  /// The current instant; `main` calls it before anything else.
  [[nodiscard]] static ProcessStart now() noexcept { return ProcessStart(TraceClock::now()); }

  /// Whole milliseconds since the start, 0 when it was never taken.
  [[nodiscard]] std::uint64_t elapsed_ms() const noexcept;

 private:
  explicit ProcessStart(TraceClock::time_point instant) : instant_(instant) {}
  std::optional<TraceClock::time_point> instant_;
};

/// What the three variables said.
struct TraceSettings {
  /// QUILLMERE_TRACE is present.
  bool enabled = false;
  /// QUILLMERE_TRACE_STARTUP is present.
  bool startup = false;
  /// The value of QUILLMERE_TRACE_FILE, when present.
  std::optional<std::filesystem::path> file;
};

class Trace {
 public:
  /// Receives each whole line meant for standard error. Called from any thread.
  using Sink = std::function<void(std::string_view line)>;

  /// shell::Trace::from_environment
  ///
  /// Reads the three variables once; lines go to the process's standard error, or to
  /// `standard_error` when one is given.
  [[nodiscard]] static Trace from_environment(ProcessStart process_start, Sink standard_error = {});

  /// A trace with the given settings; `standard_error` replaces the process's standard error
  /// (tests capture the lines there). An empty sink writes to standard error.
  explicit Trace(TraceSettings settings, ProcessStart process_start = {}, Sink standard_error = {});

  /// Trace points write their lines.
  [[nodiscard]] bool enabled() const noexcept { return settings_.enabled; }
  /// app_info writes the start-up line.
  [[nodiscard]] bool startup_enabled() const noexcept { return settings_.startup; }
  /// Whole milliseconds since the process start (0 when it was never taken).
  [[nodiscard]] std::uint64_t elapsed_ms() const noexcept { return process_start_.elapsed_ms(); }

  /// shell::Trace::trace_line
  ///
  /// Writes "[{} ms] {message}\n" to standard error and, when a file is named, appends it there.
  /// Never fails: whatever cannot be written is dropped.
  void trace_line(std::string_view message) const noexcept;

  /// shell::Trace::point
  ///
  /// A trace point: when tracing is enabled, makes the message with `make_message()` and writes
  /// its line; otherwise does nothing, and the message is not made. A failure to make the message
  /// drops the line.
  template <typename MakeMessage>
  void point(MakeMessage&& make_message) const noexcept {
    if (!settings_.enabled) return;
    try {
      trace_line(std::forward<MakeMessage>(make_message)());
    } catch (...) {  // NOLINT(bugprone-empty-catch): a trace never changes the command's outcome
    }
  }

 private:
  TraceSettings settings_;
  ProcessStart process_start_;
  Sink standard_error_;
};

}  // namespace shell
