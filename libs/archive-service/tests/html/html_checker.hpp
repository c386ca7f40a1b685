// html_checker.hpp - display HTML read back by Python's own HTML parser (check_display_html.py).
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace html_test {

/// Titles with their sanitised HTML.
using Outputs = std::vector<std::pair<std::string, std::string>>;

/// Runs the independent checker over all `outputs` at once; fails the test with its findings.
inline void expect_nothing_runs(const Outputs& outputs) {
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& [title, html] : outputs) entries.push_back({{"title", title}, {"html", html}});
  const archive::testing::ScratchFolder folder;
  const auto file = folder.path() / "outputs.json";
  archive::testing::write_text_file(file, entries.dump());
  const archive::testing::CheckerRun run = archive::testing::run_checker("check_display_html.py", {file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

}  // namespace html_test
