// lock_file.hpp - one open lock file of a cache session, and the advisory lock over it.
//
// The lock is a whole-file `flock` lock, which belongs to the open file, not to the process:
// a second descriptor opened on the same file, even in the same process, finds it held. Record
// locks (`fcntl`) would not do, because a process never conflicts with itself there.
//
//   auto file = service::LockFile::create_new(dir / "session-….lock");
//   if (file && file->try_lock() == service::LockAttempt::Taken && file->is_file_at(path)) { … }
#pragma once

#include <expected>
#include <filesystem>

namespace service {

enum class LockAttempt {
  Taken,          // this open file now holds the exclusive lock
  HeldElsewhere,  // another open file holds a lock on it
  Failed,         // the lock state could not be learnt
};

/// Owns one open descriptor of a lock file; closing it releases any lock it holds. Move-only.
class LockFile {
 public:
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  ~LockFile();

  /// Creates the file for reading and writing, only if nothing exists under that name (a
  /// symbolic link included). The error is the errno value; EEXIST when the name is taken.
  [[nodiscard]] static std::expected<LockFile, int> create_new(const std::filesystem::path& path);
  /// Opens an existing file for reading and writing without creating it and without following
  /// a symbolic link in its last component. The error is the errno value; ENOENT when absent.
  [[nodiscard]] static std::expected<LockFile, int> open_existing(const std::filesystem::path& path);

  /// Tries to take the exclusive lock without waiting.
  [[nodiscard]] LockAttempt try_lock() noexcept;
  /// True when `path` names this very file now (same device and inode): false when the name
  /// was removed, or removed and made again, since this file was opened.
  [[nodiscard]] bool is_file_at(const std::filesystem::path& path) const noexcept;
  /// Closes the file, which releases its lock. Does nothing when already closed.
  void close() noexcept;

 private:
  explicit LockFile(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace service
