// detail_file.hpp - one JSON Lines detail file of the ledger behind its 8192-byte buffer.
//
// The file is written under its partial name and renamed over its final name at the end, like
// every other output of a run. Lines are copied into the buffer and reach the file in
// buffer-sized writes. The first write
// failure is returned once, as the system's error text; from then on the file takes nothing
// more, so what it holds is a prefix of the run's lines (the last one possibly cut short).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/io/file_identity.hpp"
#include "export/unique_fd.hpp"

namespace archive {

class DetailFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  /// Creates or empties the partial file of `final_path` (`partial_path_for`) for writing: never
  /// through a symbolic link, never anything but a regular file with one name, never the
  /// source archive `keep_away_from`. The lines reach `final_path` only when `finish` renames
  /// the partial file over it.
  [[nodiscard]] static std::expected<DetailFile, std::string> create(const std::filesystem::path& final_path,
                                                                     const std::optional<FileIdentity>& keep_away_from);

  DetailFile(DetailFile&&) noexcept = default;
  DetailFile& operator=(DetailFile&&) noexcept = default;
  DetailFile(const DetailFile&) = delete;
  DetailFile& operator=(const DetailFile&) = delete;
  /// Finishes the file, ignoring failures.
  ~DetailFile();

  /// Appends `bytes`; an error is the text of the first failed write of this file.
  [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes);

  /// Writes out the buffer; an error as for `append`.
  [[nodiscard]] std::expected<void, std::string> flush();

  /// Writes out the buffer (its failure is `flush`'s to report), forces the file to disk,
  /// closes it and renames it over the final name as `rename_into_place` allows; the first
  /// failure of these steps. Once finished the file takes nothing more; a second call does
  /// nothing.
  [[nodiscard]] std::expected<void, std::string> finish();

 private:
  DetailFile(UniqueFd fd, std::filesystem::path partial, std::filesystem::path final_path,
             std::optional<FileIdentity> keep_away_from);
  [[nodiscard]] std::expected<void, std::string> write_through(std::string_view bytes);

  UniqueFd fd_;
  std::filesystem::path partial_;
  std::filesystem::path final_;
  std::optional<FileIdentity> keep_away_from_;
  std::vector<char> buffer_;  // pending bytes, never more than kBufferSize
  bool failed_ = false;       // a write failed: the file takes nothing more
};

}  // namespace archive
