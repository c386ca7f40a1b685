// store_writer_test.cpp - creating the index database and writing batches into it, read back
// with the sqlite3 shell.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <string_view>

#include <fmt/format.h>

#include "python_checker.hpp"
#include "scratch_folder.hpp"
#include "store_test_support.hpp"

namespace service::testing {
namespace {

using nlohmann::json;

// The stored CREATE statements keep the line breaks and blanks of the schema batch.
TEST(StoreSchema, TheDatabaseHoldsTheSchemaAsWrittenInWalMode) {
  StoreFixture fixture;
  const json rows = sqlite3_rows(fixture.db_path(),
                                 "SELECT type, name, sql FROM sqlite_master WHERE name IN "
                                 "('docs', 'docs_date', 'docs_att_date', 'fts', 'address_fts') ORDER BY name");
  // The raw string needs its own delimiter, because the SQL inside contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  const json expected = json::parse(R"json([
    {"type": "table", "name": "address_fts", "sql": "CREATE VIRTUAL TABLE address_fts USING fts5(\n               sender, recipients,\n               content='', columnsize=0, tokenize='unicode61 remove_diacritics 2')"},
    {"type": "table", "name": "docs", "sql": "CREATE TABLE docs(\n               nid INTEGER PRIMARY KEY, folder INTEGER NOT NULL, folder_path TEXT NOT NULL,\n               kind TEXT NOT NULL, subject TEXT NOT NULL, sender TEXT NOT NULL,\n               date INTEGER, has_att INTEGER NOT NULL)"
},
    {"type": "index", "name": "docs_att_date", "sql": "CREATE INDEX docs_att_date ON docs(has_att, date)"},
    {"type": "index", "name": "docs_date", "sql": "CREATE INDEX docs_date ON docs(date)"},
    {"type": "table", "name": "fts", "sql": "CREATE VIRTUAL TABLE fts USING fts5(\n               subject, sender, recipients, body, attachments,\n               content='', tokenize='unicode61 remove_diacritics 2')"}
  ])json");
  EXPECT_EQ(rows, expected);
  // WAL mode is recorded in the database file, so a new connection from another process sees it as
  // well.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "PRAGMA journal_mode"), json::parse(R"([{"journal_mode": "wal"}])"));
}

// Three documents cover the full row, the row with as little as possible, and text past ASCII.
// Only the folder path is changed on its way in, to lower case; subject and sender stay as they
// were. The JSON has the ids in decimal: 0x200024 is 2097188 and 0x8062 is 32866.
TEST(StoreWriter, WritesEveryColumnOfTheDocsRow) {
  StoreFixture fixture;
  IndexDoc full = make_doc(0x200024, "Quarterly report", 1640995200000);
  full.folder = 0x8062;
  full.folder_path = "Inbox/Projects";
  full.kind = archive::ItemKind::DistributionList;
  full.sender = "Anna Berg";
  full.has_att = true;
  // A missing date is stored as NULL, not as 0, which would be a real date in 1970.
  IndexDoc unsorted = make_doc(0x200044, "", std::nullopt);
  unsorted.folder = 0;
  unsorted.folder_path.clear();
  unsorted.kind = archive::ItemKind::Other;
  // A negative date lies before 1970 and must be kept with its sign.
  IndexDoc accented = make_doc(0x200064, "Grüße", -5);
  accented.folder_path = "Posteingang/ÄRGER/ΣΟΦΟΣ";
  fixture.write({full, unsorted, accented});

  const json rows = sqlite3_rows(fixture.db_path(), "SELECT * FROM docs ORDER BY nid");
  const json expected = json::parse(R"([
    {"nid": 2097188, "folder": 32866, "folder_path": "inbox/projects", "kind": "distribution-list",
     "subject": "Quarterly report", "sender": "Anna Berg", "date": 1640995200000, "has_att": 1},
    {"nid": 2097220, "folder": 0, "folder_path": "", "kind": "other", "subject": "", "sender": "", "date": null,
     "has_att": 0},
    {"nid": 2097252, "folder": 32802, "folder_path": "posteingang/ärger/σοφος", "kind": "email",
     "subject": "Grüße", "sender": "", "date": -5, "has_att": 0}
  ])");
  EXPECT_EQ(rows, expected);
}

TEST(StoreWriter, AnEmptyBatchRunsNoStatementAtAll) {
  StoreFixture fixture;
  ASSERT_NE(fixture.writer(), nullptr);
  // Starts after the fixture has created the schema, so only what write_batch runs is recorded.
  const StatementTrace trace(writer_connection(*fixture.writer()));
  ASSERT_TRUE(fixture.writer()->write_batch({}));
  EXPECT_EQ(trace.statements(), std::vector<std::string>{});
  // The count of prepared statements is still zero, so the inserts are prepared when first needed
  // and not when the writer is created.
  EXPECT_EQ(writer_connection(*fixture.writer()).statements_prepared(), 0u);
}

TEST(StoreWriter, ABatchIsOneDeferredTransactionWithEachInsertPreparedOnce) {
  StoreFixture fixture;
  ASSERT_NE(fixture.writer(), nullptr);
  const sqlite::Connection& connection = writer_connection(*fixture.writer());
  StatementTrace trace(connection);
  fixture.write({make_doc(1, "one"), make_doc(2, "two")});
  // BEGIN, three inserts for each of the two documents, and COMMIT: 1 + 2 * 3 + 1 = 8.
  ASSERT_EQ(trace.statements().size(), 8u);
  EXPECT_EQ(trace.statements().front(), "BEGIN DEFERRED");
  EXPECT_EQ(trace.statements()[1],
            "INSERT OR IGNORE INTO docs VALUES (1, 32802, 'inbox', 'email', 'one', '', NULL, 0)");
  EXPECT_EQ(trace.statements()[2],
            "INSERT INTO fts(rowid, subject, sender, recipients, body, attachments) VALUES (1, 'one', '', '', '', '')");
  EXPECT_EQ(trace.statements()[3], "INSERT INTO address_fts(rowid, sender, recipients) VALUES (1, '', '')");
  EXPECT_EQ(trace.statements().back(), "COMMIT");
  // Three more batches, to show that the prepared inserts are reused from one batch to the next:
  // the count below stays at one for each table.
  for (std::uint32_t nid = 3; nid < 6; ++nid) fixture.write({make_doc(nid, "more")});
  EXPECT_EQ(connection.statements_prepared(), 3u);
  EXPECT_FALSE(connection.in_transaction());
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT count(*) AS n FROM docs"), json::parse(R"([{"n": 5}])"));
}

// The same document is written with segmenting on and off. The blanks let the tokenizer see each
// CJK character as a word; the docs row must not have them, since it holds the subject and sender
// as they were given.
TEST(StoreWriter, WithSegmentingOnlyTheFullTextGetsBlanksAroundCjk) {
  for (const bool segment : {true, false}) {
    SCOPED_TRACE(segment);
    StoreFixture fixture(segment);
    ASSERT_NE(fixture.writer(), nullptr);
    StatementTrace trace(writer_connection(*fixture.writer()));
    IndexDoc doc = make_doc(7, "会議");
    doc.sender = "山田";
    doc.sender_text = "山田 yamada@example.jp";
    doc.recipients = "ソウル";
    doc.body = "東京";
    doc.attachments = "地図.pdf";
    fixture.write({doc});
    // BEGIN, one insert for each of the three tables, and COMMIT.
    ASSERT_EQ(trace.statements().size(), 5u);
    EXPECT_EQ(trace.statements()[1],
              "INSERT OR IGNORE INTO docs VALUES (7, 32802, 'inbox', 'email', '会議', '山田', NULL, 0)");
    // The full-text sender column is filled from sender_text, which also has the address, while
    // the docs row above took the plain sender.
    EXPECT_EQ(trace.statements()[2],
              segment ? "INSERT INTO fts(rowid, subject, sender, recipients, body, attachments) VALUES (7, ' 会  議 ', "
                        "' 山  田  yamada@example.jp', ' ソ  ウ  ル ', ' 東  京 ', ' 地  図 .pdf')"
                      : "INSERT INTO fts(rowid, subject, sender, recipients, body, attachments) VALUES (7, '会議', "
                        "'山田 yamada@example.jp', 'ソウル', '東京', '地図.pdf')");
    // The address table gets the same texts as the sender and recipients columns.
    EXPECT_EQ(trace.statements()[3],
              segment ? "INSERT INTO address_fts(rowid, sender, recipients) VALUES (7, ' 山  田  yamada@example.jp', "
                        "' ソ  ウ  ル ')"
                      : "INSERT INTO address_fts(rowid, sender, recipients) VALUES (7, '山田 yamada@example.jp', "
                        "'ソウル')");
    // The tokenizer sees one character as a token only when the text was spaced.
    const json one_character = sqlite3_rows(fixture.db_path(), "SELECT rowid FROM fts WHERE fts MATCH 'body : 東'");
    // Unspaced, the two ideographs form a single token, so a search for the first one alone finds
    // nothing.
    EXPECT_EQ(one_character.size(), segment ? 1u : 0u);
    EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT subject, sender FROM docs"),
              json::parse(R"([{"subject": "会議", "sender": "山田"}])"));
  }
}

// A document whose one word is its subject and its sender, so that both full-text tables hold it.
IndexDoc addressed_doc(std::uint32_t nid, const std::string& word) {
  // The docs sender stays empty: the full-text tables take their sender from sender_text.
  IndexDoc doc = make_doc(nid, word);
  doc.sender_text = word;
  return doc;
}

// Two failures at different depths, one at the docs row and one at the full-text row after its
// docs row went in. In both, a good document comes before the bad one and another after it, so a
// partly kept batch would show up as alpha or gamma.
TEST(StoreWriter, AFailingDocumentLeavesNothingOfItsBatchInAnyTable) {
  StoreFixture fixture;
  ASSERT_NE(fixture.writer(), nullptr);
  fixture.write({addressed_doc(1, "kept")});
  const sqlite::Connection& connection = writer_connection(*fixture.writer());

  // The second document's docs row is refused by a trigger that another connection adds.
  const archive::testing::CheckerRun trigger = archive::testing::run_program(
      {SQLITE3_EXECUTABLE, fixture.db_path().string(),
       "CREATE TRIGGER refuse BEFORE INSERT ON docs WHEN NEW.nid = 3 BEGIN SELECT RAISE(ABORT, 'nid 3 refused'); END"});
  // Without the trigger the next batch would simply succeed, so the test stops here if the shell
  // could not add it.
  ASSERT_EQ(trigger.exit_code, 0);
  auto refused = fixture.writer()->write_batch(
      std::vector{addressed_doc(2, "alpha"), addressed_doc(3, "beta"), addressed_doc(4, "gamma")});
  ASSERT_FALSE(refused);
  // The trigger's own text comes through. The OR IGNORE of the insert does not swallow it, because
  // RAISE(ABORT) is an error of its own and not a duplicate key.
  EXPECT_EQ(refused.error(), "nid 3 refused");
  // A transaction left open would hold the write lock and make the next BEGIN fail.
  EXPECT_FALSE(connection.in_transaction());

  // The second document's full-text row is too long for the connection's length limit, after
  // its docs row went in.
  sqlite3_limit(connection.handle(), SQLITE_LIMIT_LENGTH, 1000);
  // 2000 bytes of body exceed the limit of 1000, but the docs row has no body and so passes.
  IndexDoc long_body = addressed_doc(6, "delta");
  long_body.body.assign(2000, 'x');
  auto too_long =
      fixture.writer()->write_batch(std::vector{addressed_doc(5, "alpha"), long_body, addressed_doc(7, "gamma")});
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "string or blob too big");
  EXPECT_FALSE(connection.in_transaction());

  // Only the document written before the two failures is left.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT nid FROM docs"), json::parse(R"([{"nid": 1}])"));
  // The full-text tables keep no copy of the docs rows, so their contents have to be searched
  // separately. The query names every word used so far, and only the kept document may answer.
  for (const char* table : {"fts", "address_fts"}) {
    EXPECT_EQ(
        sqlite3_rows(
            fixture.db_path(),
            fmt::format("SELECT rowid FROM {0} WHERE {0} MATCH 'alpha OR beta OR gamma OR delta OR kept'", table)),
        json::parse(R"([{"rowid": 1}])"))
        << table;
  }
  // The writer goes on working after a failed batch.
  fixture.write({addressed_doc(8, "epsilon")});
  // Two rows: nid 1 from the start and nid 8 from the batch just written.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT count(*) AS n FROM docs"), json::parse(R"([{"n": 2}])"));
}

// One segment for the batch means that its documents were flushed together at the commit. A commit
// for each document would leave four segments for these four, and every search would have to read
// them all.
TEST(StoreWriter, ABatchReachesTheFullTextTableAsOneSegment) {
  StoreFixture fixture;
  fixture.write({make_doc(1, "one"), make_doc(2, "two"), make_doc(3, "three"), make_doc(4, "four")});
  // Each flush of the full-text table's pending terms writes a segment of its own.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT count(DISTINCT segid) AS n FROM fts_idx"),
            json::parse(R"([{"n": 1}])"));
}

// The id is repeated once inside its batch, with another document in between, and once in a later
// batch. So the duplicate meets a row of the open transaction first and a committed row
// afterwards; both must be skipped without an error.
TEST(StoreWriter, ANodeIdWrittenTwiceKeepsOneRowAndFailsNothing) {
  StoreFixture fixture;
  fixture.write({addressed_doc(1, "twice"), addressed_doc(2, "once"), addressed_doc(1, "twice")});
  fixture.write({addressed_doc(1, "twice")});
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT nid, subject FROM docs"),
            json::parse(R"([{"nid": 1, "subject": "twice"}, {"nid": 2, "subject": "once"}])"));
  for (const char* table : {"fts", "address_fts"}) {
    EXPECT_EQ(sqlite3_rows(fixture.db_path(), fmt::format("SELECT rowid FROM {0} WHERE {0} MATCH 'twice'", table)),
              json::parse(R"([{"rowid": 1}])"))
        << table;
  }
}

// finish() fills the `terms` table from the words of the full-text table. "vu" is in both the
// subject and the body of one document, and "anna" is in two documents, yet each is listed once.
TEST(StoreWriter, FinishingListsEveryTermOfTheFullTextTableOnce) {
  StoreFixture fixture;
  IndexDoc doc = make_doc(1, "Déjà vu");
  doc.sender_text = "Anna anna@example.com";
  doc.body = "vu 東京";
  fixture.write({doc, make_doc(2, "Anna")});
  // Never set, so this finish runs to its end.
  const std::atomic<bool> stop{false};
  ASSERT_TRUE(fixture.writer()->finish(stop));
  // Folded as the tokenizer folds them; the ideographs were spaced into one term each.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT term FROM terms"),
            json::parse(R"([{"term": "anna"}, {"term": "com"}, {"term": "deja"}, {"term": "example"},
                            {"term": "vu"}, {"term": "京"}, {"term": "東"}])"));
  // Nothing of the vocabulary table outlives the finish.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT name FROM sqlite_master WHERE name LIKE 'fts_vocab%'"),
            json::parse("[]"));
}

TEST(StoreWriter, FinishingMergesTheAddressTableIntoOneSegmentAndLeavesTheFullTextTable) {
  StoreFixture fixture;
  // One batch for each document, because each commit writes a segment of its own: three batches
  // give three segments in either table.
  for (std::uint32_t nid = 1; nid <= 3; ++nid) fixture.write({addressed_doc(nid, "anna")});
  const auto segments = [&](const char* table) {
    return sqlite3_rows(fixture.db_path(), fmt::format("SELECT count(DISTINCT segid) AS n FROM {}_idx", table));
  };
  // The starting point has to be right, or a single segment after the finish would prove nothing.
  ASSERT_EQ(segments("address_fts"), json::parse(R"([{"n": 3}])"));
  const std::atomic<bool> stop{false};
  ASSERT_TRUE(fixture.writer()->finish(stop));
  EXPECT_EQ(segments("address_fts"), json::parse(R"([{"n": 1}])"));
  // The full-text table still has its three segments, so the merge touched the address table
  // alone.
  EXPECT_EQ(segments("fts"), json::parse(R"([{"n": 3}])"));
  // Merging must not lose or double a match: the three documents still answer.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT rowid FROM address_fts WHERE address_fts MATCH 'sender : anna'"),
            json::parse(R"([{"rowid": 1}, {"rowid": 2}, {"rowid": 3}])"));
}

// Stops the finish that `connection` runs once the first piece of the address merge starts.
class StopAtTheFirstMergePiece {
 public:
  // Takes the connection's trace hook, of which SQLite keeps just one: a StatementTrace on the
  // same connection would be replaced. The connection must outlive this object.
  explicit StopAtTheFirstMergePiece(const sqlite::Connection& connection) : handle_(connection.handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StopAtTheFirstMergePiece::seen, this);
  }
  // SQLite holds a pointer to this very object, so a copy would never be called and its destructor
  // would remove the hook of the original.
  StopAtTheFirstMergePiece(const StopAtTheFirstMergePiece&) = delete;
  StopAtTheFirstMergePiece& operator=(const StopAtTheFirstMergePiece&) = delete;
  // Removes the hook before the object goes, or the next statement would call into freed memory.
  ~StopAtTheFirstMergePiece() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }

  // The flag to pass to finish(); it is set from inside the statement that finish() is running.
  std::atomic<bool> stop{false};
  // The number of merge statements seen, so that a test can tell whether another piece was started
  // after the flag was set.
  int pieces = 0;

 private:
  // Static because SQLite calls it as a plain C function; the object comes back through `self`.
  static int seen(unsigned, void* self, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    auto& watch = *static_cast<StopAtTheFirstMergePiece*>(self);
    // Looks for the quoted command word in the statement as it was written. sqlite3_sql can give
    // null, so that is checked first.
    if (sql != nullptr && std::string_view(sql).find("'merge'") != std::string_view::npos) {
      ++watch.pieces;
      // The statement is only starting at this point and still runs to its end. The flag takes
      // effect when finish() next looks at it, before another piece.
      watch.stop = true;
    }
    return 0;
  }
  sqlite3* handle_;
};

TEST(StoreWriter, AMergeStoppedBetweenPiecesKeepsTheListAndEveryMatch) {
  StoreFixture fixture;
  // Addresses of their own, enough of them for the merge to take more than one piece.
  constexpr std::uint32_t kBatches = 16;
  // 16 batches of 1500 make 24000 documents, with one segment for each commit before any merging.
  constexpr std::uint32_t kPerBatch = 1500;
  for (std::uint32_t batch = 0; batch < kBatches; ++batch) {
    std::vector<IndexDoc> docs;
    for (std::uint32_t i = 0; i < kPerBatch; ++i) {
      // The ids run without a gap from 1 to 24000: batch 1 starts at 1 + 1 * 1500 + 0 = 1501. The
      // number is also part of each address, which makes the terms distinct and the merge long.
      const std::uint32_t nid = 1 + batch * kPerBatch + i;
      IndexDoc doc = make_doc(nid, "x");
      doc.sender_text = fmt::format("Person {0} person{0}@example.com", nid);
      doc.recipients = fmt::format("Someone {0} someone{0}@example.org; Other {0}", nid);
      docs.push_back(std::move(doc));
    }
    fixture.write(docs);
  }
  const auto segments = [&] {
    return sqlite3_rows(fixture.db_path(), "SELECT count(DISTINCT segid) AS n FROM address_fts_idx")[0]["n"].get<int>();
  };
  const int written = segments();
  // With a single segment there would be nothing to merge and no piece to stop.
  ASSERT_GT(written, 1);
  {
    // The inner scope takes the trace away as soon as the finish has returned.
    StopAtTheFirstMergePiece watch(writer_connection(*fixture.writer()));
    auto finished = fixture.writer()->finish(watch.stop);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), "interrupted");
    // Exactly one piece: the finish looked at the flag before it began a second.
    EXPECT_EQ(watch.pieces, 1);
  }
  // Each piece must be closed properly, with no transaction left open by the stop.
  EXPECT_FALSE(writer_connection(*fixture.writer()).in_transaction());
  // The term list was already committed before the merge began, so stopping the merge does not
  // undo it.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT count(*) AS n FROM terms WHERE term = 'person'"),
            json::parse(R"([{"n": 1}])"));
  // Part of the merge is done, and the table still answers as it did.
  EXPECT_GT(segments(), 1);
  // All 24000 documents have "person" as a sender word and a recipient word that begins with
  // "someone", so a match lost in the half-done merge would lower the count.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(),
                         "SELECT count(*) AS n FROM address_fts WHERE address_fts MATCH 'sender : person AND "
                         "recipients : \"someone\"*'"),
            json::parse(fmt::format(R"([{{"n": {}}}])", kBatches * kPerBatch)));
}

// Here the flag is set before finish() starts, so the stop comes before the list is kept, unlike a
// stop during the merge. The same writer must then be able to write again and finish in full.
TEST(StoreWriter, AFinishThatIsStoppedLeavesNoListAndTheWriterWorking) {
  StoreFixture fixture;
  fixture.write({make_doc(1, "one")});
  const std::atomic<bool> stop{true};
  auto finished = fixture.writer()->finish(stop);
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), "interrupted");
  EXPECT_FALSE(writer_connection(*fixture.writer()).in_transaction());
  // The table itself must be absent, not just empty, or a reader could take it for a complete
  // list.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT count(*) AS n FROM sqlite_master WHERE name = 'terms'"),
            json::parse(R"([{"n": 0}])"));
  fixture.write({make_doc(2, "two")});
  const std::atomic<bool> go{false};
  EXPECT_TRUE(fixture.writer()->finish(go));
  // The two subjects "one" and "two" are the only words written.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(), "SELECT count(*) AS n FROM terms"), json::parse(R"([{"n": 2}])"));
}

// The old docs table has another shape, so keeping the file would make the new schema fail.
// Leftover journal files matter too, since SQLite could try to apply them to the new database.
TEST(StoreWriter, CreatingTheWriterDeletesTheFilesOfAnEarlierRun) {
  archive::testing::ScratchFolder folder;
  const std::filesystem::path db = folder.path() / "index.db";
  // An earlier database with a docs table of its own, and stray journal files beside it.
  const archive::testing::CheckerRun old = archive::testing::run_program(
      {SQLITE3_EXECUTABLE, db.string(), "CREATE TABLE docs(x); INSERT INTO docs VALUES ('old')"});
  ASSERT_EQ(old.exit_code, 0);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::ofstream(db.string() + suffix) << "left by an earlier run";
  }
  SqliteIndexStore store(db, true);
  auto writer = store.create_writer();
  ASSERT_TRUE(writer) << writer.error();
  EXPECT_EQ(sqlite3_rows(db, "SELECT count(*) AS n FROM docs"), json::parse(R"([{"n": 0}])"));
  // The new database runs in WAL mode and makes no rollback journal, so this file must be gone.
  // The other two can exist again for the new database, and so their contents are compared
  // instead.
  EXPECT_FALSE(std::filesystem::exists(db.string() + "-journal"));
  for (const char* suffix : {"-wal", "-shm"}) {
    EXPECT_NE(archive::testing::read_file(db.string() + suffix), "left by an earlier run") << suffix;
  }
}

// remove() must cope with a missing database, a second call, and a folder that does not exist, all
// without an exception.
TEST(StoreWriter, RemoveDeletesTheDatabaseAndIsQuietWhenNothingIsThere) {
  archive::testing::ScratchFolder folder;
  const std::filesystem::path db = folder.path() / "index.db";
  SqliteIndexStore store(db, true);
  store.remove();  // nothing there yet
  {
    // The inner scope closes the writer and its connection before the files are deleted.
    auto writer = store.create_writer();
    ASSERT_TRUE(writer) << writer.error();
    ASSERT_TRUE((*writer)->write_batch(std::vector{make_doc(1, "one")}));
  }
  std::ofstream(db.string() + "-journal") << "x";
  store.remove();
  store.remove();
  // Compares the full listing of the folder with an empty one, so a journal or WAL file left
  // behind fails the test as well as the database would.
  EXPECT_EQ(std::vector<std::filesystem::directory_entry>(std::filesystem::directory_iterator(folder.path()), {}),
            std::vector<std::filesystem::directory_entry>{});
  SqliteIndexStore nowhere(folder.path() / "no" / "such" / "folder.db", true);
  nowhere.remove();
}

// Errors reach the caller as SQLite's own message, from the writer, from the searcher and from a
// search. SQLite can create a database file but not the folder it belongs in, so the first two
// fail on the missing parent.
TEST(StoreWriter, OpeningFailuresCarrySqlitesMessage) {
  archive::testing::ScratchFolder folder;
  SqliteIndexStore unreachable(folder.path() / "absent" / "index.db", true);
  auto writer = unreachable.create_writer();
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error(), "unable to open database file");
  auto searcher = unreachable.open_searcher();
  ASSERT_FALSE(searcher);
  EXPECT_EQ(searcher.error(), "unable to open database file");

  // A file that is no database opens (SQLite reads nothing yet) and fails at the first search.
  std::ofstream(folder.path() / "plain.txt") << std::string(4096, 'x');
  SqliteIndexStore not_a_database(folder.path() / "plain.txt", true);
  auto reader = not_a_database.open_searcher();
  ASSERT_TRUE(reader) << reader.error();
  // An empty query needs no terms but still has to read the file, and that is when SQLite checks
  // the header.
  auto page = (*reader)->search(ParsedQuery{}, 0, 10);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "file is not a database");
}

}  // namespace
}  // namespace service::testing
