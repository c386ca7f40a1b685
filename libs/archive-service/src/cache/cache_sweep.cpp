// cache_sweep.cpp - listing the cache folder, judging each session by its lock, removing files.
#include "service/cache/cache_sweep.hpp"

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "cache/lock_file.hpp"
#include "cache/observed_sweep.hpp"
#include "cache/session_files.hpp"
#include "text/utf8.hpp"

namespace service {
namespace {

constexpr std::size_t kShortestName = 7;
constexpr std::string_view kSearchPrefix = "search-";
constexpr std::size_t kSessionIdLength = 32;

bool is_ascii_hex_digit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// The session id a "session-…" name carries: the text after the prefix up to its first dot
/// (or its end), when that is 32 ASCII hexadecimal digits of either case.
std::optional<std::string_view> session_id_of(std::string_view name) noexcept {
  if (!name.starts_with(kSessionPrefix)) return std::nullopt;
  std::string_view rest = name.substr(kSessionPrefix.size());
  rest = rest.substr(0, rest.find('.'));
  if (rest.size() != kSessionIdLength) return std::nullopt;
  for (const char c : rest) {
    if (!is_ascii_hex_digit(c)) return std::nullopt;
  }
  return rest;
}

bool is_search_file(std::string_view name) noexcept {
  return name.starts_with(kSearchPrefix) &&
         name.substr(kSearchPrefix.size()).find(kDatabaseSuffix) != std::string_view::npos;
}

enum class SessionState { Stale, Kept };

/// Judges one session by its lock file. A stale session's lock file comes back open and
/// locked (absent when there was no lock file), so that its files go while the lock is held.
SessionState judge(const std::filesystem::path& lock_path, std::optional<LockFile>& held, CacheSweepReport& report) {
  auto lock_file = LockFile::open_existing(lock_path);
  if (!lock_file) {
    if (lock_file.error() == ENOENT) return SessionState::Stale;
    ++report.failures;
    ++report.sessions_kept;
    return SessionState::Kept;
  }
  switch (lock_file->try_lock()) {
    case LockAttempt::Taken:
      held = std::move(*lock_file);
      return SessionState::Stale;
    case LockAttempt::HeldElsewhere:
      ++report.sessions_kept;
      return SessionState::Kept;
    case LockAttempt::Failed:
      ++report.failures;
      ++report.sessions_kept;
      return SessionState::Kept;
  }
  return SessionState::Kept;
}

/// Removes one file of a stale session; an absent file is no failure.
void remove_counted(const std::filesystem::path& path, CacheSweepReport& report) {
  const int error = remove_file(path);
  if (error == 0) {
    ++report.files_removed;
  } else if (error != ENOENT) {
    ++report.failures;
  }
}

void sweep_session(const std::filesystem::path& dir, std::string_view id, const StaleSessionHook& before_release,
                   CacheSweepReport& report) {
  std::optional<LockFile> held;
  if (judge(session_file(dir, id, kLockSuffix), held, report) == SessionState::Kept) return;
  ++report.stale_sessions;
  for (const std::string_view suffix : kDatabaseSuffixes) remove_counted(session_file(dir, id, suffix), report);
  remove_counted(session_file(dir, id, kLockSuffix), report);
  if (before_release) before_release(id);
  if (held) held->close();  // only now may another open file take the lock
}

}  // namespace

CacheSweepReport sweep_cache_dir(const std::filesystem::path& dir) { return sweep_cache_dir(dir, StaleSessionHook{}); }

CacheSweepReport sweep_cache_dir(const std::filesystem::path& dir, const StaleSessionHook& before_release) {
  CacheSweepReport report;
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return report;
  std::set<std::string> session_ids;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    const std::string name = text::utf8::to_valid_utf8(entries->path().filename().native());
    if (name.size() < kShortestName) continue;
    if (is_search_file(name)) {
      if (remove_file(dir / name) == 0) {
        ++report.search_files_removed;
        ++report.files_removed;
      } else {
        ++report.failures;
      }
    } else if (const auto id = session_id_of(name)) {
      session_ids.emplace(*id);
    }
  }
  for (const std::string& id : session_ids) sweep_session(dir, id, before_release, report);
  return report;
}

}  // namespace service
