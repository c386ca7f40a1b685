// trace_test.cpp - the trace line's form, where it goes, and the environment that turns it on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "scratch_folder.hpp"
#include "shell/commands/trace.hpp"

namespace {

namespace fs = std::filesystem;

using archive::testing::read_file;

// Collects the lines a trace hands to its sink. The returned callable keeps a pointer to this
// object, so a test declares it before the trace: it must stay in place and outlive every call.
struct Captured {
  std::mutex mutex;
  std::vector<std::string> lines;
  shell::Trace::Sink sink() {
    return [this](std::string_view line) {
      // The thread test calls the sink from six threads, and a vector takes only one writer at a
      // time. Tests read lines without the lock, which holds only once the writers are done.
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
};

TEST(TraceLine, UnsetStartCountsZeroAndTheLineGoesToBothPlaces) {
  archive::testing::ScratchFolder scratch;
  const fs::path file = scratch.path() / "trace.log";
  Captured captured;
  // A default ProcessStart reports 0 ms elapsed, so whole lines can be compared exactly instead of
  // by pattern.
  const shell::Trace trace({.enabled = true, .startup = false, .file = file}, shell::ProcessStart(), captured.sink());
  trace.trace_line("first “quoted”");
  trace.trace_line("second");
  ASSERT_EQ(captured.lines.size(), 2U);
  EXPECT_EQ(captured.lines[0], "[0 ms] first “quoted”\n");
  // Both lines in call order: the second write adds to the file and does not replace the first.
  EXPECT_EQ(read_file(file), "[0 ms] first “quoted”\n[0 ms] second\n");
}

TEST(TraceLine, WholeMillisecondsRoundDown) {
  using std::chrono::nanoseconds;
  // The remainder is dropped, so 1'999'999'999 ns gives 1999 and not 2000. A negative span gives 0
  // where a plain conversion to unsigned would wrap to a huge number. The last case is 73'000 days
  // of 86'400'000 ms, which needs more than 32 bits yet still fits a 64-bit count of nanoseconds.
  const std::vector<std::pair<nanoseconds, std::uint64_t>> cases = {
      {nanoseconds(0), 0},          {nanoseconds(999'999), 0},
      {nanoseconds(1'000'000), 1},  {nanoseconds(1'999'999'999), 1999},
      {nanoseconds(-5'000'000), 0}, {std::chrono::hours(24 * 365 * 200), 6'307'200'000'000ULL},
  };
  for (const auto& [elapsed, ms] : cases) {
    SCOPED_TRACE(elapsed.count());
    EXPECT_EQ(shell::whole_milliseconds(std::chrono::duration_cast<shell::TraceClock::duration>(elapsed)), ms);
  }
  EXPECT_EQ(shell::ProcessStart().elapsed_ms(), 0U);
  // The real clock gives no fixed value, so only a generous upper bound of one minute is checked.
  EXPECT_LT(shell::ProcessStart::now().elapsed_ms(), 60'000U);
}

/// Sets or clears the three variables for one test, and clears them after.
class TraceEnvironment : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a variable left set would reach later tests
  // run in the same process.
  void TearDown() override {
    for (const char* name : {"QUILLMERE_TRACE", "QUILLMERE_TRACE_FILE", "QUILLMERE_TRACE_STARTUP"}) ::unsetenv(name);
  }
  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

  archive::testing::ScratchFolder scratch;
  Captured captured;
};

TEST_F(TraceEnvironment, WithNoVariableNothingIsMadeOrWritten) {
  // The fixture clears the variables only after a test, so one inherited from the calling shell is
  // cleared here first.
  TearDown();
  const shell::Trace trace = shell::Trace::from_environment(shell::ProcessStart::now(), captured.sink());
  EXPECT_FALSE(trace.enabled());
  EXPECT_FALSE(trace.startup_enabled());
  bool made = false;
  // point takes a callable that builds the text. The flag shows that a disabled trace does not
  // even call it, so callers pay nothing for formatting.
  trace.point([&] {
    made = true;
    return std::string("never");
  });
  EXPECT_FALSE(made);
  EXPECT_TRUE(captured.lines.empty());
}

TEST_F(TraceEnvironment, AFileWithoutTheSwitchGetsNothing) {
  const fs::path file = scratch.path() / "t.log";
  set("QUILLMERE_TRACE_FILE", file.string());
  // The file variable only names a destination; without QUILLMERE_TRACE the file is not even
  // created.
  const shell::Trace trace = shell::Trace::from_environment(shell::ProcessStart::now(), captured.sink());
  trace.point([] { return std::string("nothing"); });
  EXPECT_TRUE(captured.lines.empty());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(TraceEnvironment, EmptyValuesCountAndEachLineGoesToBothPlaces) {
  const fs::path file = scratch.path() / "t.log";
  set("QUILLMERE_TRACE", "");
  set("QUILLMERE_TRACE_STARTUP", "");
  set("QUILLMERE_TRACE_FILE", file.string());
  const shell::Trace trace = shell::Trace::from_environment(shell::ProcessStart::now(), captured.sink());
  // Being set is what counts: an empty value turns a switch on just as "1" does.
  EXPECT_TRUE(trace.enabled());
  EXPECT_TRUE(trace.startup_enabled());
  trace.point([] { return std::string("one"); });
  ASSERT_EQ(captured.lines.size(), 1U);
  // The start is a real one here, so the milliseconds vary and are matched as digits. The file is
  // then compared with the captured line, which shows that both places got the same text and the
  // same time.
  EXPECT_TRUE(std::regex_match(captured.lines[0], std::regex(R"(\[[0-9]+ ms\] one\n)"))) << captured.lines[0];
  EXPECT_EQ(read_file(file), captured.lines[0]);
}

TEST_F(TraceEnvironment, AFileInAMissingFolderLosesOnlyItsCopy) {
  set("QUILLMERE_TRACE", "1");
  set("QUILLMERE_TRACE_FILE", (scratch.path() / "missing" / "t.log").string());
  // The default start fixes the prefix at [0 ms]. The file cannot be opened because its folder
  // does not exist; the sink must still get the line, and the folder must not be created.
  const shell::Trace trace = shell::Trace::from_environment({}, captured.sink());
  trace.point([] { return std::string("still here"); });
  EXPECT_EQ(captured.lines, std::vector<std::string>{"[0 ms] still here\n"});
  EXPECT_FALSE(fs::exists(scratch.path() / "missing"));
}

TEST(TraceLine, LinesFromManyThreadsStayWhole) {
  archive::testing::ScratchFolder scratch;
  const fs::path file = scratch.path() / "threads.log";
  Captured captured;
  const shell::Trace trace({.enabled = true, .startup = false, .file = file}, {}, captured.sink());
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // t is copied because the loop changes it while threads run. The trace is shared by reference,
    // which holds because every thread is joined before it is destroyed.
    threads.emplace_back([&trace, t] {
      for (int i = 0; i < 40; ++i)
        trace.point([&] { return fmt::format("thread {} line {} {}", t, i, std::string(200, 'x')); });
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream lines(read_file(file));
  std::string line;
  int count = 0;
  // The 200 trailing letters make each line long, so two writes that mixed would break the
  // pattern.
  const std::regex whole(R"(\[0 ms\] thread [0-5] line [0-9]+ x{200})");
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
  }
  // 6 threads times 40 lines; a lost line would lower the count even if every remaining line were
  // whole.
  EXPECT_EQ(count, 240);
  EXPECT_EQ(captured.lines.size(), 240U);
}

}  // namespace
