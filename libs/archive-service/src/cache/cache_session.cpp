// cache_session.cpp - making a session under a fresh id, and ending it in its fixed order.
#include "cache/cache_session.hpp"

#include <system_error>
#include <utility>

#include "cache/create_session.hpp"
#include "cache/session_files.hpp"
#include "cache/session_id.hpp"

namespace service {
namespace {

constexpr int kCreateAttempts = 8;
constexpr std::string_view kCreateFailure = "could not create a private cache session";

std::string system_error_text(int error_number) { return std::system_category().message(error_number); }

}  // namespace

CacheSession::CacheSession(LockFile lock_file, std::filesystem::path dir, std::string id)
    : lock_file_(std::move(lock_file)),
      dir_(std::move(dir)),
      id_(std::move(id)),
      db_path_(session_file(dir_, id_, kDatabaseSuffix)) {}

CacheSession::CacheSession(CacheSession&& other) noexcept
    : lock_file_(std::exchange(other.lock_file_, std::nullopt)),
      dir_(std::move(other.dir_)),
      id_(std::move(other.id_)),
      db_path_(std::move(other.db_path_)) {}

CacheSession& CacheSession::operator=(CacheSession&& other) noexcept {
  if (this != &other) {
    end();
    lock_file_ = std::exchange(other.lock_file_, std::nullopt);
    dir_ = std::move(other.dir_);
    id_ = std::move(other.id_);
    db_path_ = std::move(other.db_path_);
  }
  return *this;
}

CacheSession::~CacheSession() { end(); }

void CacheSession::end() noexcept {
  if (!lock_file_) return;  // moved from, or already ended
  for (const std::string_view suffix : kDatabaseSuffixes)
    static_cast<void>(remove_file(session_file(dir_, id_, suffix)));
  // The name goes while the lock is still held, so no sweep can take the lock and see the
  // session's files in between.
  std::optional<LockFile> lock_file = std::exchange(lock_file_, std::nullopt);
  static_cast<void>(remove_file(session_file(dir_, id_, kLockSuffix)));
  lock_file->close();
}

CacheSession CacheSessionMaker::make(LockFile lock_file, std::filesystem::path dir, std::string id) {
  return CacheSession(std::move(lock_file), std::move(dir), std::move(id));
}

std::expected<CacheSession, std::string> create_cache_session(const std::filesystem::path& dir) {
  return create_cache_session(dir, LockCreatedHook{});
}

std::expected<CacheSession, std::string> create_cache_session(const std::filesystem::path& dir,
                                                              const LockCreatedHook& after_create) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected(error.message());
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string id = make_session_id();
    const std::filesystem::path lock_path = session_file(dir, id, kLockSuffix);
    auto lock_file = LockFile::create_new(lock_path);
    if (!lock_file) {
      if (lock_file.error() == EEXIST) continue;
      return std::unexpected(system_error_text(lock_file.error()));
    }
    if (after_create) after_create(lock_path);
    if (lock_file->try_lock() != LockAttempt::Taken) continue;  // the file stays for a later sweep
    // A sweep elsewhere may have locked the new file before we did and removed its name, and
    // the name may since have been made again: trust the lock only when the name still leads
    // to the file we hold.
    if (!lock_file->is_file_at(lock_path)) continue;
    return CacheSessionMaker::make(std::move(*lock_file), dir, std::move(id));
  }
  return std::unexpected(std::string(kCreateFailure));
}

}  // namespace service
