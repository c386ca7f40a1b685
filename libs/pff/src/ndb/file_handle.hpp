// file_handle.hpp - the read-only OS file behind a PstFile, read by position.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "pff/pst_open_error.hpp"

namespace pff::detail {

/// Owns one read-only file descriptor; closed on destruction.
class FileHandle {
 public:
  /// Opens `path` for reading only, without ever waiting on it. Error: `Io` with the system's
  /// description (a folder is EISDIR's), or `NotPst` for anything else that is not a regular
  /// file (a FIFO, socket or device).
  [[nodiscard]] static std::expected<FileHandle, PstOpenError> open_read_only(const std::filesystem::path& path);

  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  /// The size the file system reports now.
  [[nodiscard]] std::expected<std::uint64_t, std::string> size() const;

  /// Reads at `offset` until `out` is full or the file ends; returns the number of bytes read.
  /// Interrupted reads are retried.
  [[nodiscard]] std::expected<std::size_t, std::string> read_some_at(std::uint64_t offset,
                                                                     std::span<std::uint8_t> out) const;

  /// Fills `out` completely from `offset`; the end of the file before that is an error.
  [[nodiscard]] std::expected<void, std::string> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  explicit FileHandle(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

/// Read-ahead over a `FileHandle`: two windows of up to 64 KiB. Blocks of a node usually lie
/// next to each other, so one read serves many small block reads and saves a system call for
/// each; the second window keeps a data tree's blocks, written before the tree block that lists
/// them, from pushing out the tree block's neighbourhood (and back). The bytes are handed out as
/// views, so a block can be checked and decoded straight out of a window. A read that jumps far
/// from both windows (the items of one folder spread over the file) takes the bytes that lead up
/// to it, as many as the items read lately needed: a full window would mostly read bytes of
/// other folders' items for nothing. And while such windows serve one read each, time after
/// time, each read takes only its own bytes.
class ReadWindow {
 public:
  static constexpr std::size_t kSize = 64 * 1024;
  /// The least a window reads for a read far from both windows.
  static constexpr std::size_t kScatteredSize = 8 * 1024;
  /// How many far windows in a row that served one read each make reads take their bytes alone.
  static constexpr unsigned kLoneViewsBeforeExact = 4;
  /// The most of the other window's end that a window filled just above it reads again.
  static constexpr std::size_t kMaxOverlap = kSize / 4;

  /// The `size` bytes at `offset`, valid until the next call. When no window holds them, the one used
  /// less recently is refilled, never past `file_end` (the file size taken at open). For a read
  /// within kSize of a window, with max(kSize, size) bytes: within kSize above the other window, from
  /// the largest read met so far (kMaxOverlap at most) below where that one ends (and as far as the
  /// read's end, if that lies farther); below the other window, not into its bytes unless the read
  /// runs into them, from `offset` or, when that lies less than a window's reach below, with the
  /// bytes that lead up to the other window (or to the read's end); anywhere else, from `offset`. For
  /// a read farther away, with the bytes that end where the read ends, max(far reach, size) of them:
  /// the far reach starts at kScatteredSize, doubles (to kSize at most) when the next read misses
  /// just below such a window, and halves (to kScatteredSize at least) when such a window is replaced
  /// with less than a quarter of it read. After kLoneViewsBeforeExact far refills in a row that each
  /// replaced a window that served one read at most, a far refill is the read's bytes alone, until a
  /// read comes near a window or a window replaced served more than one read. The end of the file
  /// before `size` bytes is an error.
  [[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> view(const FileHandle& file,
                                                                               std::uint64_t offset, std::size_t size,
                                                                               std::uint64_t file_end);

  /// Whether a window holds the `size` bytes at `offset`.
  [[nodiscard]] bool holds(std::uint64_t offset, std::size_t size) const noexcept {
    return windows_[0].holds(offset, size) || windows_[1].holds(offset, size);
  }

 private:
  struct Window {
    std::vector<std::uint8_t> bytes;  // bytes [start, start + length) of the file
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::size_t views = 0;     // views served since the last refill
    std::uint64_t lowest = 0;  // the lowest offset served since then
    bool far = false;          // filled for a read far from both windows
    [[nodiscard]] bool holds(std::uint64_t offset, std::size_t size) const noexcept {
      return offset >= start && size <= length && offset - start <= length - size;
    }
  };
  /// Whether `offset` lies inside a window or within kSize of either end of one.
  [[nodiscard]] bool near(std::uint64_t offset) const noexcept;

  Window windows_[2];
  std::size_t recent_ = 0;                  // the window that served the last view
  std::size_t far_reach_ = kScatteredSize;  // what a read far from both windows takes
  unsigned lone_views_ = 0;                 // far refills in a row whose replaced window served one read at most
  std::size_t overlap_ = 0;                 // the largest read met so far, up to kMaxOverlap
};

}  // namespace pff::detail
