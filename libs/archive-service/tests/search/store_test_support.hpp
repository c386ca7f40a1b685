// store_test_support.hpp - what the store and search tests share: a store in a scratch folder,
// documents made by hand, and the sqlite3 shell as an independent reader of the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/index_doc.hpp"
#include "scratch_folder.hpp"
#include "search/index_store.hpp"
#include "search/sqlite_index_store.hpp"
#include "sqlite/sqlite_connection.hpp"

namespace service::testing {

/// A document with the given node id and the texts a test sets; the rest as a plain e-mail.
[[nodiscard]] IndexDoc make_doc(std::uint32_t nid, std::string subject = {}, std::optional<std::int64_t> date = {});

/// A store over "index.db" in its own scratch folder, with its writer already created.
class StoreFixture {
 public:
  explicit StoreFixture(bool segment_cjk = true);

  [[nodiscard]] const std::filesystem::path& db_path() const { return store_.db_path(); }
  [[nodiscard]] SqliteIndexStore& store() { return store_; }
  /// The writer; null when it could not be created (the constructor's test has failed then).
  [[nodiscard]] IndexWriter* writer() { return writer_.get(); }
  /// Writes `documents` as one batch and fails the test when that fails.
  void write(const std::vector<IndexDoc>& documents);

 private:
  archive::testing::ScratchFolder folder_;
  SqliteIndexStore store_;
  std::unique_ptr<IndexWriter> writer_;
};

/// Records the statements run on a connection (not those that SQLite and its full-text module
/// run for them), with their bound values written in, from its creation until it goes. REQUIRES: the connection
/// outlives the trace.
class StatementTrace {
 public:
  explicit StatementTrace(const sqlite::Connection& connection);
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;
  ~StatementTrace();

  [[nodiscard]] const std::vector<std::string>& statements() const { return statements_; }
  void clear() { statements_.clear(); }

 private:
  static int record(unsigned type, void* self, void* statement, void* unused);

  sqlite3* handle_;
  std::vector<std::string> statements_;
};

/// The writer's own connection. REQUIRES: `writer` was made by a `SqliteIndexStore`.
[[nodiscard]] const sqlite::Connection& writer_connection(IndexWriter& writer);

/// The rows of `sql` run by the sqlite3 shell on the database read-only, as the JSON array the
/// shell prints (an empty array for no rows). Fails the test when the shell does not succeed.
[[nodiscard]] nlohmann::json sqlite3_rows(const std::filesystem::path& db_path, const std::string& sql);

}  // namespace service::testing
