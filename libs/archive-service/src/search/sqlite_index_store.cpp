// sqlite_index_store.cpp - the working store: its writer, its searchers and its files.
#include "search/sqlite_index_store.hpp"

#include <system_error>

#include "search/index_database.hpp"
#include "search/sqlite_index_searcher.hpp"
#include "search/sqlite_index_writer.hpp"

namespace service {

// Opens a separate connection for each writer or searcher and moves it into that object, so the
// store itself keeps only the path and the flag. Both sides get the same flag, since query terms
// must be spaced the way the indexed text was. A searcher can only read a database that
// `create_writer` has already set up.
SqliteIndexStore::SqliteIndexStore(std::filesystem::path db_path, bool segment_cjk)
    : db_path_(std::move(db_path)), segment_cjk_(segment_cjk) {}

std::expected<std::unique_ptr<IndexWriter>, std::string> SqliteIndexStore::create_writer() {
  auto connection = create_index_schema(db_path_);
  if (!connection) return std::unexpected(connection.error());
  return std::make_unique<SqliteIndexWriter>(std::move(*connection), segment_cjk_);
}

std::expected<std::unique_ptr<IndexSearcher>, std::string> SqliteIndexStore::open_searcher() {
  auto connection = open_index_reader(db_path_);
  if (!connection) return std::unexpected(connection.error());
  // Made on the connection's handle before both move into the searcher; if this fails, returning
  // destroys the connection.
  auto tokenizer = FtsTokenizer::open(connection->handle());
  if (!tokenizer) return std::unexpected(tokenizer.error());
  return std::make_unique<SqliteIndexSearcher>(std::move(*connection), std::move(*tokenizer), segment_cjk_);
}

void SqliteIndexStore::remove() { remove_index_files(db_path_); }

void remove_index_files(const std::filesystem::path& db_path) {
  std::error_code ignored;
  std::filesystem::remove(db_path, ignored);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::filesystem::path companion = db_path;
    // Extends the file name itself: "index.db" becomes "index.db-wal", where `/=` would add a path
    // component.
    companion += suffix;
    std::filesystem::remove(companion, ignored);
  }
}

}  // namespace service
