// index_database.cpp - creating the index database and opening its read connections.
#include "search/index_database.hpp"

#include "search/sqlite_index_store.hpp"

namespace service {

std::expected<sqlite::Connection, std::string> create_index_schema(const std::filesystem::path& db_path) {
  // A database, journal or WAL file of an earlier run must never be picked up again.
  remove_index_files(db_path);
  auto connection = sqlite::Connection::open(db_path, kIndexWriterOpenFlags, kIndexBusyTimeout);
  if (!connection) return std::unexpected(connection.error());
  if (auto created = connection->exec(kIndexSchema); !created) return std::unexpected(created.error());
  return connection;
}

std::expected<sqlite::Connection, std::string> open_index_reader(const std::filesystem::path& db_path) {
  auto connection = sqlite::Connection::open(db_path, kIndexReaderOpenFlags, kIndexBusyTimeout);
  if (!connection) return std::unexpected(connection.error());
  if (auto set = connection->exec("PRAGMA temp_store=MEMORY"); !set) return std::unexpected(set.error());
  return connection;
}

}  // namespace service
