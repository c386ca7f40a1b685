// sqlite_index_searcher.hpp - the searcher over a read-only connection of the index database.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "search/fts_tokenizer.hpp"
#include "search/index_store.hpp"
#include "sqlite/sqlite_connection.hpp"

namespace service {

/// Runs searches, one at a time (the connection is opened without SQLite's mutex; the index
/// handle's searcher lock serialises its callers). Nothing of a search outlives the call.
class SqliteIndexSearcher final : public IndexSearcher {
 public:
  /// `tokenizer` must have been opened on `connection`.
  SqliteIndexSearcher(sqlite::Connection connection, FtsTokenizer tokenizer, bool segment_cjk) noexcept
      : connection_(std::move(connection)), tokenizer_(std::move(tokenizer)), segment_cjk_(segment_cjk) {}

  /// The page of matches from `offset` on, at most `limit` rows, newest first, and the number
  /// of all matches. Counts and rows are read in two read transactions, the count first; no
  /// rows are read when `offset` is not below the count. Terms that were all dropped give an
  /// empty page without a statement. Error: SQLite's message or a column error; no partial page.
  [[nodiscard]] std::expected<IndexPage, std::string> search(const ParsedQuery& query, std::uint64_t offset,
                                                             std::uint64_t limit) override;

  /// The connection, for tests that trace what it runs.
  [[nodiscard]] const sqlite::Connection& connection() const noexcept { return connection_; }

 private:
  sqlite::Connection connection_;
  // Declared after the connection it was made on, so that it goes first.
  FtsTokenizer tokenizer_;
  bool segment_cjk_;
};

}  // namespace service
