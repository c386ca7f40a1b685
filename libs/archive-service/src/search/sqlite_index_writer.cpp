// sqlite_index_writer.cpp - one transaction per batch, every insert from the statement cache.
#include "search/sqlite_index_writer.hpp"

#include <sqlite3.h>

#include <array>

#include "archive/source/item_kind.hpp"
#include "document/space_cjk.hpp"
#include "text/lower_case.hpp"

namespace service {
namespace {

using Result = std::expected<void, std::string>;

[[nodiscard]] Result bind_doc(sqlite::Statement& insert, const IndexDoc& doc) {
  Result bound = insert.bind_int64(1, doc.nid);
  if (bound) bound = insert.bind_int64(2, doc.folder);
  if (bound) bound = insert.bind_text(3, text::full_lower_case(doc.folder_path));
  if (bound) bound = insert.bind_text(4, archive::item_kind_text(doc.kind));
  if (bound) bound = insert.bind_text(5, doc.subject);
  if (bound) bound = insert.bind_text(6, doc.sender);
  if (bound) bound = doc.date ? insert.bind_int64(7, *doc.date) : insert.bind_null(7);
  if (bound) bound = insert.bind_int64(8, doc.has_att ? 1 : 0);
  return bound;
}

// Binds the full-text columns to both tables: all of them to `fts`, the sender and recipients
// to `address_fts` as well, each text spaced once.
[[nodiscard]] Result bind_full_text(sqlite::Statement& insert_fts, sqlite::Statement& insert_address,
                                    const IndexDoc& doc, bool segment_cjk) {
  struct Column {
    const std::string* text;
    int address_parameter;  // 0: not an address column
  };
  const std::array<Column, 5> columns{
      {{&doc.subject, 0}, {&doc.sender_text, 2}, {&doc.recipients, 3}, {&doc.body, 0}, {&doc.attachments, 0}}};
  Result bound = insert_fts.bind_int64(1, doc.nid);
  if (bound) bound = insert_address.bind_int64(1, doc.nid);
  int parameter = 1;
  for (const Column& column : columns) {
    if (!bound) break;
    const SpacedText spaced = segment_cjk ? space_cjk(*column.text) : SpacedText::borrowed(*column.text);
    bound = insert_fts.bind_text(++parameter, spaced.text());
    if (bound && column.address_parameter != 0)
      bound = insert_address.bind_text(column.address_parameter, spaced.text());
  }
  return bound;
}

// Runs a statement that was bound for one document and makes it ready for the next.
[[nodiscard]] Result run_once(sqlite::Statement& statement) {
  Result ran = statement.run();
  statement.reset();
  return ran;
}

// The full-text table's term list, read through a vocabulary table on this connection alone.
constexpr const char* kListTerms =
    "CREATE VIRTUAL TABLE temp.fts_vocabulary USING fts5vocab(main, fts, row);"
    "BEGIN IMMEDIATE;"
    "CREATE TABLE terms(term TEXT PRIMARY KEY) WITHOUT ROWID;"
    "INSERT INTO terms SELECT term FROM temp.fts_vocabulary;"
    "COMMIT";

// One piece of merging the address table's segments into one: a search by address walks every
// segment of its terms, and the table is small enough (about 6 % of the index) for the whole
// merge to cost about 1 % of the indexing. A negative page count merges segments of every
// level; a piece that changes fewer than two rows found nothing left to merge. Each piece
// writes a few hundred pages, so that a stop is seen between pieces: no progress handler runs
// inside one.
constexpr const char* kMergeAddressPiece = "INSERT INTO address_fts(address_fts, rank) VALUES('merge', -256)";

[[nodiscard]] Result interrupted() { return std::unexpected(std::string(sqlite3_errstr(SQLITE_INTERRUPT))); }

// The address table's stored pages: its shadow table's rows.
[[nodiscard]] std::expected<std::int64_t, std::string> address_pages(sqlite::Connection& connection) {
  auto count = connection.prepare("SELECT count(*) FROM address_fts_data");
  if (!count) return std::unexpected(count.error());
  auto stepped = count->step();
  if (!stepped) return std::unexpected(stepped.error());
  return *stepped == sqlite::Step::Row ? count->column_int64(0) : 0;
}

[[nodiscard]] Result merge_address_table(sqlite::Connection& connection, const std::atomic<bool>& stop) {
  auto pages = address_pages(connection);
  if (!pages) return std::unexpected(pages.error());
  // A whole merge writes each page about once, so about pages / 256 pieces; the bound only
  // keeps the loop from depending on how SQLite counts changes. A merge cut short searches
  // just as well.
  const std::int64_t most_pieces = *pages / 32 + 8;
  for (std::int64_t piece = 0; piece < most_pieces; ++piece) {
    if (stop.load()) return interrupted();
    const sqlite3_int64 before = sqlite3_total_changes64(connection.handle());
    if (Result merged = connection.exec(kMergeAddressPiece); !merged) return merged;
    if (sqlite3_total_changes64(connection.handle()) - before < 2) break;
  }
  return {};
}

// Interrupts the connection's statements once `stop` is raised, while it lives.
class InterruptOnStop {
 public:
  InterruptOnStop(sqlite3* handle, const std::atomic<bool>& stop) noexcept : handle_(handle) {
    sqlite3_progress_handler(handle_, kInstructions, &InterruptOnStop::raised, const_cast<std::atomic<bool>*>(&stop));
  }
  InterruptOnStop(const InterruptOnStop&) = delete;
  InterruptOnStop& operator=(const InterruptOnStop&) = delete;
  ~InterruptOnStop() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }

 private:
  static constexpr int kInstructions = 10000;
  static int raised(void* stop) noexcept { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }
  sqlite3* handle_;
};

}  // namespace

Result SqliteIndexWriter::finish(const std::atomic<bool>& stop) {
  if (stop.load()) return interrupted();
  Result listed;
  {
    const InterruptOnStop watch(connection_.handle(), stop);
    listed = connection_.exec(kListTerms);
    if (!listed && connection_.in_transaction()) (void)connection_.exec("ROLLBACK");
  }
  (void)connection_.exec("DROP TABLE IF EXISTS temp.fts_vocabulary");
  // Each piece of the merge commits by itself: a stop between pieces leaves the segments
  // merged so far, which search just as well.
  if (listed) listed = merge_address_table(connection_, stop);
  return listed;
}

Result SqliteIndexWriter::insert_and_commit(std::span<const IndexDoc> documents) {
  {
    auto insert_doc = connection_.cached(kInsertDoc);
    if (!insert_doc) return std::unexpected(insert_doc.error());
    auto insert_fts = connection_.cached(kInsertFts);
    if (!insert_fts) return std::unexpected(insert_fts.error());
    auto insert_address = connection_.cached(kInsertAddressFts);
    if (!insert_address) return std::unexpected(insert_address.error());
    for (const IndexDoc& doc : documents) {
      Result written = bind_doc(**insert_doc, doc);
      if (written) written = run_once(**insert_doc);
      if (written) written = bind_full_text(**insert_fts, **insert_address, doc, segment_cjk_);
      if (written) written = run_once(**insert_fts);
      if (written) written = run_once(**insert_address);
      if (!written) return written;
    }
  }  // the statements go back to the cache before the commit
  return connection_.exec("COMMIT");
}

Result SqliteIndexWriter::write_batch(std::span<const IndexDoc> documents) {
  if (documents.empty()) return {};
  if (Result begun = connection_.exec("BEGIN DEFERRED"); !begun) return begun;
  Result written = insert_and_commit(documents);
  // A failed COMMIT can leave the transaction open as well as a failed insert; either way
  // nothing of the batch may stay. The rollback's own failure changes nothing for the caller.
  if (!written && connection_.in_transaction()) (void)connection_.exec("ROLLBACK");
  return written;
}

}  // namespace service
