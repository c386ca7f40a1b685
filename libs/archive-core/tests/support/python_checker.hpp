// python_checker.hpp - runs one of the Python checker scripts (or another program) that read our
// outputs back independently of our own parsers.
//
//   const CheckerRun run = run_checker("read_csv.py", {file.string()});
//   ASSERT_EQ(run.exit_code, 0) << run.output;
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace archive::testing {

struct CheckerRun {
  int exit_code = -1;  // -1: the interpreter could not be started or did not exit normally
  std::string output;  // standard output; standard error goes to the test log
};

/// The path of a checker script held in tests/support/python.
[[nodiscard]] std::filesystem::path checker_script(std::string_view name);

/// Runs the Python interpreter on the named script with `arguments`, each passed as one
/// argument without a shell, and collects its standard output.
[[nodiscard]] CheckerRun run_checker(std::string_view script, const std::vector<std::string>& arguments);

/// Runs the program at the path `words[0]` with the arguments `words[1..]`, each passed as one
/// argument without a shell, and collects its standard output (other readers than Python's,
/// such as the sqlite3 shell).
[[nodiscard]] CheckerRun run_program(std::vector<std::string> words);

}  // namespace archive::testing
