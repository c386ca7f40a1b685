// mbox_files.hpp - the mbox files of one export run, at most 256 of them open at a time (fewer
// when the run asks, as it does under a low descriptor limit).
//
// Every archive folder gets one mbox file, and an archive may have thousands of folders, more
// than the process may hold open. So the files live in one table for the whole run, but only
// the most recently used ones stay open: opening another closes the least recently used one
// (flushed and forced to disk), and a closed file that receives more messages is reopened for
// appending. Each file is truncated exactly once, the first time the run writes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "archive/io/buffered_file_sink.hpp"
#include "export/export_run.hpp"
#include "io/early_disk_flush.hpp"

namespace archive {

class MboxFiles {
 public:
  static constexpr std::size_t kDefaultMaxOpen = 256;
  /// Each open file's buffer: messages of a few kilobytes reach the file a dozen at a time.
  static constexpr std::size_t kFileBuffer = std::size_t{64} << 10;
  /// A file's bytes start on their way to the disk every 2 MiB, so that forcing it to disk at
  /// its close waits for little more than the last of them.
  static constexpr std::uint64_t kStartWritebackEvery = std::uint64_t{2} << 20;
  /// The device is made to take what all the files have been given every 32 MiB, so that the
  /// forced writes at the run's end do not wait for the whole run's bytes at once.
  static constexpr std::uint64_t kFlushToDiskEvery = std::uint64_t{32} << 20;

  /// `run` must outlive the table; it supplies the archive's identity and times the syncs.
  explicit MboxFiles(ExportRun& run, std::size_t max_open = kDefaultMaxOpen) : run_(&run), max_open_(max_open) {}

  MboxFiles(const MboxFiles&) = delete;
  MboxFiles& operator=(const MboxFiles&) = delete;
  /// Files still open are flushed and closed, their errors ignored.
  ~MboxFiles() = default;

  /// The open writer of `file` (in folder `folder`): created with the folder and truncated on
  /// first use, reopened for appending after it was closed to make room. The pointer stays
  /// valid until the next call. Fails with the error's text.
  [[nodiscard]] std::expected<BufferedFileSink*, std::string> writer_for(const std::filesystem::path& folder,
                                                                         const std::filesystem::path& file);

  /// Flushes, forces to disk and closes every file still open, their waits for the disk
  /// overlapping. The first failure of the run's
  /// mbox files (here, or when a file was closed to make room) is returned; the other files
  /// are still closed.
  [[nodiscard]] std::expected<void, std::string> close_all();

  /// How many files are open now (for tests).
  [[nodiscard]] std::size_t open_count() const noexcept { return open_; }

 private:
  struct Entry {
    std::unique_ptr<BufferedFileSink> file;  // null while closed
    std::uint64_t last_use = 0;
  };

  void close_least_recently_used();
  /// Notes the first failure of a file's close and marks the file closed.
  void forget_closed(Entry& entry, const std::expected<void, WriteError>& closed);

  ExportRun* run_;
  std::size_t max_open_;
  EarlyDiskFlush early_flush_{kFlushToDiskEvery};   // before the files, which report to it
  std::unordered_map<std::string, Entry> entries_;  // by the file's path
  std::size_t open_ = 0;
  std::uint64_t clock_ = 0;
  std::optional<std::string> first_error_;
};

}  // namespace archive
