// independent_json.hpp - reads the bridge's texts back with Python's json module, a parser that
// shares nothing with ours.
//
// Python reads every text strictly (raw control characters, NaN, Infinity and ill-formed UTF-8
// are refused) and writes the value back compactly, keys in the order read, strings escaped only
// where JSON requires it and non-ASCII as UTF-8. For a text written by the bridge's rules that
// holds no fractional number this gives back the same bytes, so "read back unchanged" means
// Python saw exactly the values we meant. The texts of one test go to one Python run.
//
//   class IndexStatusShape : public testing::ReadBackTest {};
//   TEST_F(IndexStatusShape, Idle) { expect_text(write_index_status({}), R"({"state":"idle",…})"); }
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell::testing {

/// Each text written back by Python, in order; a text Python refused gives "PARSE ERROR: " and
/// Python's message.
[[nodiscard]] std::vector<std::string> python_round_trips(const std::vector<std::string>& texts);

class PythonReader {
 public:
  /// Queues `text`, which Python must write back byte for byte.
  void expect_unchanged(std::string text) { texts_.push_back(std::move(text)); }
  /// Runs Python once over every queued text and expects each back unchanged.
  void check();

 private:
  std::vector<std::string> texts_;
};

/// A test whose texts Python reads back once, when the test ends.
class ReadBackTest : public ::testing::Test {
 protected:
  /// `text` equals `expected` byte for byte, and Python gives it back unchanged.
  void expect_text(const std::string& text, const std::string& expected) {
    EXPECT_EQ(text, expected);
    python_.expect_unchanged(text);
  }
  void read_back(std::string text) { python_.expect_unchanged(std::move(text)); }
  void TearDown() override { python_.check(); }

 private:
  PythonReader python_;
};

}  // namespace shell::testing
