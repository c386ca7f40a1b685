// temp_file.hpp - a uniquely named file in the temporary folder that deletes itself.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace pst_writer {

class TempFile {
 public:
  /// Creates an empty file named "<stem>-XXXXXX.pst" in the temporary folder.
  [[nodiscard]] static std::expected<TempFile, std::string> create(const std::string& stem = "quillmere-test");
  /// Creates the file and fills it with `bytes`.
  [[nodiscard]] static std::expected<TempFile, std::string> with_contents(std::span<const std::uint8_t> bytes,
                                                                          const std::string& stem = "quillmere-test");

  TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  /// Deletes the file (errors are ignored: nothing useful can be done about them here).
  ~TempFile();

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

 private:
  explicit TempFile(std::filesystem::path path) noexcept : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace pst_writer
