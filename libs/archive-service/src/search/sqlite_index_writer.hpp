// sqlite_index_writer.hpp - the index writer over the read-write connection of the database.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "search/index_store.hpp"
#include "sqlite/sqlite_connection.hpp"

namespace service {

/// Inserts batches of documents into `docs`, `fts` and `address_fts`, one transaction per
/// batch. Used by one thread at a time (the connection is opened without SQLite's mutex).
class SqliteIndexWriter final : public IndexWriter {
 public:
  // A node id the archive lists twice reads as the same item both times, so keeping the first
  // row is keeping the last. Unlike a replace, an ignore needs no statement savepoint, whose
  // opening makes the full-text table flush its pending terms once per document.
  static constexpr const char* kInsertDoc = "INSERT OR IGNORE INTO docs VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
  static constexpr const char* kInsertFts =
      "INSERT INTO fts(rowid, subject, sender, recipients, body, attachments) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
  /// The sender and recipients of `fts` again, for searches by those fields alone.
  static constexpr const char* kInsertAddressFts =
      "INSERT INTO address_fts(rowid, sender, recipients) VALUES (?1, ?2, ?3)";

  SqliteIndexWriter(sqlite::Connection connection, bool segment_cjk) noexcept
      : connection_(std::move(connection)), segment_cjk_(segment_cjk) {}

  /// Nothing at all for no documents (not even a transaction). Otherwise all of the batch or,
  /// after any failure, none of it: the transaction is rolled back and SQLite's message returned.
  [[nodiscard]] std::expected<void, std::string> write_batch(std::span<const IndexDoc> documents) override;
  /// Lists every term of the full-text table in `terms` (see `kTermsTable`), in one
  /// transaction, then merges the address table's segments into one, a piece at a time;
  /// interrupted and SQLite's message returned once `stop` is raised (a list not yet committed
  /// is rolled back, pieces merged stay).
  [[nodiscard]] std::expected<void, std::string> finish(const std::atomic<bool>& stop) override;

  /// The connection, for tests that look at its statement cache.
  [[nodiscard]] const sqlite::Connection& connection() const noexcept { return connection_; }

 private:
  // Inserts every document and commits; leaves the transaction open when it fails.
  [[nodiscard]] std::expected<void, std::string> insert_and_commit(std::span<const IndexDoc> documents);

  sqlite::Connection connection_;
  bool segment_cjk_;
};

}  // namespace service
