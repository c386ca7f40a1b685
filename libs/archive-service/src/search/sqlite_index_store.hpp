// sqlite_index_store.hpp - the working search index: one SQLite database with a full-text table.
//
// The database is a disposable cache of one open archive: `create_writer` deletes whatever an
// earlier run left at the path and creates the schema afresh, the writer fills it in batches on
// the indexer thread, searchers read it through their own read-only connection (WAL mode lets
// them see every committed batch while indexing goes on), and `remove` deletes it. Nothing but
// the index is ever kept in that file.
//
//   auto store = std::make_shared<service::SqliteIndexStore>(session.database_path(), true);
//   auto writer = store->create_writer();
//   if (!writer) return fail(fmt::format("the search index could not be created: {}", writer.error()));
//   if (auto written = (*writer)->write_batch(batch); !written) return fail(written.error());
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "search/index_store.hpp"

namespace service {

/// service::SqliteIndexStore
///
/// The store of a working index at one database path. It holds no mutable state: it may be
/// shared and called from any thread; each writer and searcher it makes owns its connection.
class SqliteIndexStore final : public IndexStore {
 public:
  /// `segment_cjk`: every indexed text and every query term passes through `space_cjk`.
  SqliteIndexStore(std::filesystem::path db_path, bool segment_cjk);

  /// Deletes the files of an earlier run (`remove_index_files`), creates the database and its
  /// schema, and returns a writer on a read-write connection. Error: SQLite's message; a
  /// connection opened before the failure is closed again.
  [[nodiscard]] std::expected<std::unique_ptr<IndexWriter>, std::string> create_writer() override;
  /// Opens a read-only connection for searches. Error: SQLite's message.
  [[nodiscard]] std::expected<std::unique_ptr<IndexSearcher>, std::string> open_searcher() override;
  /// `remove_index_files`. REQUIRES: every writer and searcher of the store is gone.
  void remove() override;

  [[nodiscard]] const std::filesystem::path& db_path() const noexcept { return db_path_; }
  [[nodiscard]] bool segment_cjk() const noexcept { return segment_cjk_; }

 private:
  std::filesystem::path db_path_;
  bool segment_cjk_;
};

/// service::remove_index_files
///
/// Deletes `db_path`, then the same path with "-wal", "-shm" and "-journal" appended, in that
/// order. Every failure (a missing file above all) is ignored.
void remove_index_files(const std::filesystem::path& db_path);

}  // namespace service
