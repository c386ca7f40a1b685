// test_support.hpp - scratch folders, file reading and the Python readers for the export tests.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace archive::testing_support {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device seed;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test_name = info != nullptr ? std::string(info->name()) : std::string("export");
    path_ = std::filesystem::temp_directory_path() /
            ("quillmere-export-" + std::to_string(seed()) + "-" + sanitize(test_name));
    std::filesystem::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  static std::string sanitize(std::string name) {
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return name;
  }
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::string contents;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return contents;
  std::array<char, 4096> chunk{};
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) contents.append(chunk.data(), got);
  std::fclose(file);
  return contents;
}

inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::filesystem::path checker_script(const char* name) {
  return std::filesystem::path(QUILLMERE_SOURCE_DIR) / "libs/archive-core/tests/export" / name;
}

struct ProcessResult {
  int exit_code = -1;
  std::string output;
};

/// Runs one of the Python checkers of this folder with `arguments` (each single-quoted for the
/// shell) and collects its standard output; standard error goes to the test log.
inline ProcessResult run_checker(const char* script, const std::vector<std::string>& arguments) {
  auto quote = [](const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
      if (c == '\'') {
        quoted += "'\\''";
      } else {
        quoted.push_back(c);
      }
    }
    return quoted + "'";
  };
  std::string command = quote(PYTHON3_EXECUTABLE) + " " + quote(checker_script(script).string());
  for (const std::string& argument : arguments) command += " " + quote(argument);

  ProcessResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) result.output.append(chunk.data(), got);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace archive::testing_support
