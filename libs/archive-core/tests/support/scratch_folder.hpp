// scratch_folder.hpp - scratch folders and whole-file reading and writing for the tests of the
// files we write.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace archive::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The whole file, or an empty text when it cannot be opened.
[[nodiscard]] std::string read_file(const std::filesystem::path& path);
void write_text_file(const std::filesystem::path& path, const std::string& text);
[[nodiscard]] std::vector<std::string> lines_of(const std::string& text);

}  // namespace archive::testing
