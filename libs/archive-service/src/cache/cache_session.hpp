// cache_session.hpp - the private cache session of one open archive: a random id, a lock file
// held for the session's life, and the path of its search database.
//
// The lock file tells other processes sweeping the same folder that the session is alive;
// a sweep removes a session's files only while it holds that lock itself. When the session
// goes, its database files and its lock file are removed.
//
//   auto session = service::create_cache_session(cache_dir);
//   if (!session) report(session.error());           // e.g. "Permission denied"
//   else store.open(session->db_path());             // removed again when `session` goes
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "cache/lock_file.hpp"

namespace service {

/// One live session. Move-only; the moved-from session owns nothing and removes nothing.
class CacheSession {
 public:
  CacheSession(const CacheSession&) = delete;
  CacheSession& operator=(const CacheSession&) = delete;
  CacheSession(CacheSession&& other) noexcept;
  CacheSession& operator=(CacheSession&& other) noexcept;
  /// Ends the session: removes "session-ID.sqlite", "-wal", "-shm" and "-journal" (errors
  /// ignored), then removes the lock file by its name while still holding its lock, then
  /// closes it, which releases the lock.
  ~CacheSession();

  /// 32 lower-case hexadecimal digits.
  [[nodiscard]] const std::string& id() const noexcept { return id_; }
  /// The cache folder the session lives in.
  [[nodiscard]] const std::filesystem::path& dir() const noexcept { return dir_; }
  /// dir() joined with "session-" + id() + ".sqlite"; the session never opens it itself.
  [[nodiscard]] const std::filesystem::path& db_path() const noexcept { return db_path_; }

 private:
  friend struct CacheSessionMaker;
  CacheSession(LockFile lock_file, std::filesystem::path dir, std::string id);
  void end() noexcept;

  std::optional<LockFile> lock_file_;  // present, open and locked for the session's whole life
  std::filesystem::path dir_;
  std::string id_;
  std::filesystem::path db_path_;
};

/// Creates the folder with its parents and a new session in it. Fails with the system's error
/// text when the folder or a lock file cannot be created, or with "could not create a private
/// cache session" after eight attempts that met a taken name, a lock held elsewhere, or a lock
/// file removed or replaced before it was locked. Lock files of failed attempts stay behind
/// for a later sweep.
[[nodiscard]] std::expected<CacheSession, std::string> create_cache_session(const std::filesystem::path& dir);

}  // namespace service
