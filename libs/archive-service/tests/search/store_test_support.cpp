// store_test_support.cpp - the scratch store and the sqlite3 shell reader of the store tests.
#include "store_test_support.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "python_checker.hpp"
#include "search/sqlite_index_writer.hpp"

namespace service::testing {

// Gives the store tests their input and two ways to watch the result: the statements a connection
// runs, taken from SQLite's trace hook, and the stored rows, read by a separate sqlite3 process. A
// fixture creates the writer up front, and tests pass it documents from make_doc. The trace has to
// be made after the writer and removed before its connection closes.
IndexDoc make_doc(std::uint32_t nid, std::string subject, std::optional<std::int64_t> date) {
  IndexDoc doc;
  doc.nid = nid;
  doc.folder = 0x8022;
  doc.folder_path = "Inbox";
  doc.kind = archive::ItemKind::Email;
  doc.subject = std::move(subject);
  doc.date = date;
  return doc;
}

StoreFixture::StoreFixture(bool segment_cjk) : store_(folder_.path() / "index.db", segment_cjk) {
  auto writer = store_.create_writer();
  EXPECT_TRUE(writer) << writer.error();
  if (writer) writer_ = std::move(*writer);
}

void StoreFixture::write(const std::vector<IndexDoc>& documents) {
  // An ASSERT in a helper leaves only the helper; the calling test runs on, marked as failed.
  ASSERT_NE(writer_, nullptr);
  auto written = writer_->write_batch(documents);
  ASSERT_TRUE(written) << written.error();
}

StatementTrace::StatementTrace(const sqlite::Connection& connection) : handle_(connection.handle()) {
  sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementTrace::record, this);
}

StatementTrace::~StatementTrace() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }

int StatementTrace::record(unsigned type, void* self, void* statement, void* /*unused*/) {
  if (type != SQLITE_TRACE_STMT) return 0;
  // The expanded text can be null, for instance when memory runs out. It belongs to SQLite's
  // allocator, so it is copied first and then released with sqlite3_free.
  char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  std::string text = expanded == nullptr ? "" : expanded;
  sqlite3_free(expanded);
  // Statements that SQLite runs inside ours are traced as comments; those of the full-text
  // module name its shadow tables under the quoted schema name.
  if (text.starts_with("--") || text.find("'main'.") != std::string::npos) return 0;
  static_cast<StatementTrace*>(self)->statements_.push_back(std::move(text));
  return 0;
}

const sqlite::Connection& writer_connection(IndexWriter& writer) {
  return dynamic_cast<SqliteIndexWriter&>(writer).connection();
}

nlohmann::json sqlite3_rows(const std::filesystem::path& db_path, const std::string& sql) {
  const archive::testing::CheckerRun run =
      archive::testing::run_program({SQLITE3_EXECUTABLE, "-readonly", "-json", db_path.string(), sql});
  EXPECT_EQ(run.exit_code, 0) << sql;
  // The shell prints nothing at all when there are no rows, and that is not valid JSON.
  if (run.exit_code != 0 || run.output.find_first_not_of(" \n") == std::string::npos) return nlohmann::json::array();
  // Text that does not parse gives a discarded value instead of an exception, so the caller's
  // comparison fails.
  return nlohmann::json::parse(run.output, nullptr, /*allow_exceptions=*/false);
}

}  // namespace service::testing
