// trace_test.cpp - the trace line's form, where it goes, and the environment that turns it on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.hpp"
#include "shell/commands/trace.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Captured {
  std::mutex mutex;
  std::vector<std::string> lines;
  shell::Trace::Sink sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
};

TEST(TraceLine, UnsetStartCountsZeroAndTheLineGoesToBothPlaces) {
  archive::testing::ScratchFolder scratch;
  const fs::path file = scratch.path() / "trace.log";
  Captured captured;
  const shell::Trace trace({.enabled = true, .startup = false, .file = file}, shell::ProcessStart(), captured.sink());
  trace.trace_line("first “quoted”");
  trace.trace_line("second");
  ASSERT_EQ(captured.lines.size(), 2U);
  EXPECT_EQ(captured.lines[0], "[0 ms] first “quoted”\n");
  EXPECT_EQ(read_file(file), "[0 ms] first “quoted”\n[0 ms] second\n");
}

}  // namespace
