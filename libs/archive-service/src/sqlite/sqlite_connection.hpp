// sqlite_connection.hpp - one SQLite database connection with its cache of prepared statements.
//
// A connection is opened with explicit flags, reports extended result codes, and waits out a busy
// database for a set time. Statements that are run again and again (the inserts of a batch) are
// leased from the connection's cache, so each statement text is prepared at most once per
// connection; one-off statements are prepared and finalised by the caller. The connection is
// not thread safe: one thread at a time, as SQLite's NOMUTEX mode requires.
//
//   auto connection = service::sqlite::Connection::open(path, kReadWriteCreate, 5000);
//   if (!connection) return std::unexpected(connection.error());
//   auto insert = connection->cached("INSERT INTO t VALUES (?1)");   // prepared on first use
//   ...                                                               // reset when the lease goes
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sqlite/sqlite_statement.hpp"

struct sqlite3;

namespace service::sqlite {

/// The idle prepared statements of one connection, by statement text. Kept on the heap, so that
/// leases keep pointing at it when their connection moves.
class StatementCache {
 public:
  /// Idle statements kept; a statement given back to a full cache is finalised instead.
  static constexpr std::size_t kMaxIdleStatements = 32;

  /// The idle statement of `sql`, taken out of the cache, or nothing.
  [[nodiscard]] std::optional<Statement> take(std::string_view sql);
  /// Puts `statement` back as the idle statement of `sql`, reset and with its bindings cleared.
  void give_back(std::string sql, Statement statement) noexcept;
  void note_prepared() noexcept { ++prepared_; }
  [[nodiscard]] std::uint64_t prepared() const noexcept { return prepared_; }

 private:
  std::map<std::string, Statement, std::less<>> idle_;
  std::uint64_t prepared_ = 0;
};

/// A statement taken from a connection's cache. It goes back into the cache, reset and with its
/// bindings cleared, when the lease is destroyed. REQUIRES: the lease ends before its connection.
class CachedStatement {
 public:
  CachedStatement(StatementCache& cache, std::string sql, Statement statement) noexcept
      : cache_(&cache), sql_(std::move(sql)), statement_(std::move(statement)) {}
  CachedStatement(CachedStatement&& other) noexcept
      : cache_(std::exchange(other.cache_, nullptr)),
        sql_(std::move(other.sql_)),
        statement_(std::move(other.statement_)) {}
  CachedStatement& operator=(CachedStatement&&) = delete;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  ~CachedStatement() {
    if (cache_ != nullptr) cache_->give_back(std::move(sql_), std::move(statement_));
  }

  [[nodiscard]] Statement& operator*() noexcept { return statement_; }
  [[nodiscard]] Statement* operator->() noexcept { return &statement_; }

 private:
  StatementCache* cache_;
  std::string sql_;
  Statement statement_;
};

class Connection {
 public:
  /// Opens `path` with the `sqlite3_open_v2` flags `flags`, turns extended result codes on and
  /// sets the busy timeout. Error: SQLite's message (the half-open handle is closed).
  [[nodiscard]] static std::expected<Connection, std::string> open(const std::filesystem::path& path, int flags,
                                                                   std::chrono::milliseconds busy_timeout);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  /// Finalises the cached statements, then closes the connection.
  ~Connection() = default;

  /// Runs `sql`, which may hold several statements separated by semicolons, ignoring any rows.
  /// Stops at the first failing statement; earlier ones keep their effect.
  [[nodiscard]] std::expected<void, std::string> exec(const std::string& sql);
  /// Prepares one statement for the caller to own and finalise. Text after the first statement
  /// is ignored.
  [[nodiscard]] std::expected<Statement, std::string> prepare(std::string_view sql);
  /// Leases the cached statement of `sql`, preparing it the first time. A text leased twice at
  /// once is prepared twice (each lease needs its own statement).
  [[nodiscard]] std::expected<CachedStatement, std::string> cached(std::string_view sql);

  /// True while a transaction is open (SQLite is out of autocommit mode).
  [[nodiscard]] bool in_transaction() const noexcept;
  /// The message of the latest failure on this connection.
  [[nodiscard]] std::string last_error() const;
  /// Statements prepared on this connection so far, cached or not.
  [[nodiscard]] std::uint64_t statements_prepared() const noexcept { return cache_->prepared(); }
  /// The SQLite handle, for calls the wrapper does not cover (tracing, limits). The connection
  /// keeps owning it.
  [[nodiscard]] sqlite3* handle() const noexcept { return handle_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* handle) const noexcept;
  };

  explicit Connection(sqlite3* handle) : handle_(handle), cache_(std::make_unique<StatementCache>()) {}

  // Declared first so that it is destroyed last, after every cached statement is finalised.
  std::unique_ptr<sqlite3, Closer> handle_;
  std::unique_ptr<StatementCache> cache_;
};

}  // namespace service::sqlite
