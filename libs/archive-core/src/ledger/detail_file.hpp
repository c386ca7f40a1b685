// detail_file.hpp - one JSON Lines detail file of the ledger behind its 8192-byte buffer.
//
// Lines are copied into the buffer and reach the file in buffer-sized writes. The first write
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

  /// Creates or truncates the file at `path` for writing, never when the file (a link's target
  /// included) is `keep_away_from`, the source archive.
  [[nodiscard]] static std::expected<DetailFile, std::string> create(const std::filesystem::path& path,
                                                                     const std::optional<FileIdentity>& keep_away_from);

  DetailFile(DetailFile&&) noexcept = default;
  DetailFile& operator=(DetailFile&&) noexcept = default;
  DetailFile(const DetailFile&) = delete;
  DetailFile& operator=(const DetailFile&) = delete;
  /// Writes out the buffer, ignoring failures, and closes the file.
  ~DetailFile();

  /// Appends `bytes`; an error is the text of the first failed write of this file.
  [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes);

  /// Writes out the buffer; an error as for `append`.
  [[nodiscard]] std::expected<void, std::string> flush();

  /// Writes out the buffer, ignoring failures, and closes the file.
  void close();

 private:
  explicit DetailFile(UniqueFd fd);
  [[nodiscard]] std::expected<void, std::string> write_through(std::string_view bytes);

  UniqueFd fd_;
  std::vector<char> buffer_;  // pending bytes, never more than kBufferSize
  bool failed_ = false;       // a write failed: the file takes nothing more
};

}  // namespace archive
