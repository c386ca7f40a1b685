// sqlite_connection.cpp - opening, batches, prepared and cached statements of one connection.
#include "sqlite/sqlite_connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

namespace service::sqlite {

// Removes the statement from the map as it hands it out, so two leases can never share one. A
// second request for the same text finds nothing and has to prepare its own.
std::optional<Statement> StatementCache::take(std::string_view sql) {
  const auto found = idle_.find(sql);
  if (found == idle_.end()) return std::nullopt;
  std::optional<Statement> statement(std::move(found->second));
  idle_.erase(found);
  return statement;
}

void StatementCache::give_back(std::string sql, Statement statement) noexcept {
  // Reset comes first, since SQLite refuses new bindings on a statement that is still running.
  // Clearing them drops the old values, so the next lease does not inherit them.
  statement.reset();
  statement.clear_bindings();
  // When two leases of the same text end, the first to return is kept and the second is dropped,
  // as is any statement returned while 32 are idle.
  if (idle_.size() >= kMaxIdleStatements || idle_.contains(sql)) return;  // finalised here
  idle_.emplace(std::move(sql), std::move(statement));
}

void Connection::Closer::operator()(sqlite3* handle) const noexcept {
  // The v2 close waits for any statement still alive instead of failing.
  sqlite3_close_v2(handle);
}

std::expected<Connection, std::string> Connection::open(const std::filesystem::path& path, int flags,
                                                        std::chrono::milliseconds busy_timeout) {
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Even a failed open usually hands back a handle, which holds the message and must be closed.
  Connection connection(raw);
  if (code != SQLITE_OK) {
    // The message is copied into a string before connection goes out of scope and closes the
    // handle that owns it. With no handle, only the code's general text is available.
    return std::unexpected(raw == nullptr ? std::string(sqlite3_errstr(code)) : std::string(sqlite3_errmsg(raw)));
  }
  sqlite3_extended_result_codes(raw, 1);
  // SQLite takes an int of milliseconds. A negative timeout becomes 0, which means no waiting, and
  // anything above INT_MAX is capped.
  const auto timeout = std::clamp<std::chrono::milliseconds::rep>(busy_timeout.count(), 0, INT_MAX);
  sqlite3_busy_timeout(raw, static_cast<int>(timeout));
  return connection;
}

std::expected<void, std::string> Connection::exec(const std::string& sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(handle_.get(), sql.c_str(), nullptr, nullptr, &message);
  if (code == SQLITE_OK) return {};
  // The text is copied first because SQLite allocated the message and it must be released with
  // sqlite3_free, which accepts null.
  std::string text = message != nullptr ? std::string(message) : std::string(sqlite3_errstr(code));
  sqlite3_free(message);
  return std::unexpected(std::move(text));
}

std::expected<Statement, std::string> Connection::prepare(std::string_view sql) {
  // The length is passed on as an int, so a longer text is refused here before the cast could cut
  // it.
  if (sql.size() > static_cast<std::size_t>(INT_MAX))
    return std::unexpected(std::string(sqlite3_errstr(SQLITE_TOOBIG)));
  sqlite3_stmt* raw = nullptr;
  // Passing the length lets sql be a view without a terminating NUL.
  const int code = sqlite3_prepare_v2(handle_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) return std::unexpected(last_error());
  cache_->note_prepared();
  return statement;
}

// Takes an idle statement if there is one and prepares a new one otherwise. A new statement enters
// the cache only when its lease ends, so a failed prepare leaves nothing behind.
std::expected<CachedStatement, std::string> Connection::cached(std::string_view sql) {
  if (std::optional<Statement> idle = cache_->take(sql))
    return CachedStatement(*cache_, std::string(sql), std::move(*idle));
  auto prepared = prepare(sql);
  if (!prepared) return std::unexpected(prepared.error());
  return CachedStatement(*cache_, std::string(sql), std::move(*prepared));
}

// SQLite reports autocommit as nonzero outside a transaction, so 0 means that one is open.
bool Connection::in_transaction() const noexcept { return sqlite3_get_autocommit(handle_.get()) == 0; }

std::string Connection::last_error() const { return std::string(sqlite3_errmsg(handle_.get())); }

}  // namespace service::sqlite
