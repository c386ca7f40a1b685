// sqlite_connection_test.cpp - the SQLite wrapper: opening, batches, binds, strict steps and the
// statement cache.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <limits>

#include "scratch_folder.hpp"
#include "sqlite/sqlite_connection.hpp"

namespace service::sqlite {
namespace {

using namespace std::chrono_literals;

// Runs the SQLite wrapper against a real database file in a scratch folder. Each test starts with
// a fresh connection holding the tables t and u, prepares statements or leases them from the
// cache, binds from index 1, steps, and reads columns from index 0. Failures come back as values
// whose error() is SQLite's own text, which the tests compare in full. The cache tests watch
// statements_prepared() to tell a reused statement from a newly compiled one.
constexpr int kReadWriteCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

class SqliteConnectionTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test goes on to use an empty
  // connection_.
  void SetUp() override {
    auto opened = Connection::open(folder_.path() / "t.db", kReadWriteCreate, 5000ms);
    ASSERT_TRUE(opened) << opened.error();
    connection_.emplace(std::move(*opened));
    ASSERT_TRUE(connection_->exec("CREATE TABLE t(n INTEGER, s TEXT); CREATE TABLE u(x)"));
  }

  // Declared before connection_ because members are destroyed in reverse order: the database is
  // closed before the folder object goes.
  archive::testing::ScratchFolder folder_;
  // Optional because the connection comes out of open() in SetUp, which can fail.
  std::optional<Connection> connection_;
};

TEST_F(SqliteConnectionTest, OpenFailuresCarrySqlitesMessage) {
  // SQLITE_OPEN_CREATE makes a missing file but not a missing folder, so this open fails despite
  // the flag.
  auto missing = Connection::open(folder_.path() / "absent" / "t.db", kReadWriteCreate, 5000ms);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "unable to open database file");
  // Here the folder exists, but without SQLITE_OPEN_CREATE the absent file is not made.
  auto read_only = Connection::open(folder_.path() / "none.db", SQLITE_OPEN_READONLY, 0ms);
  ASSERT_FALSE(read_only);
  EXPECT_EQ(read_only.error(), "unable to open database file");
}

TEST_F(SqliteConnectionTest, ExecStopsAtTheFirstFailingStatementWithItsMessage) {
  // No transaction is open, so each statement commits by itself: row 1 stays, the second statement
  // fails and the third does not run, which leaves a count of 1.
  auto ran =
      connection_->exec("INSERT INTO t VALUES (1, 'a'); INSERT INTO nowhere VALUES (2); INSERT INTO t VALUES (3, 'c')");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "no such table: nowhere");
  auto count = connection_->prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count);
  ASSERT_EQ(count->step(), Step::Row);
  EXPECT_EQ(count->column_int64(0), 1);
}

TEST_F(SqliteConnectionTest, BindsStepsAndReadsColumnsByPosition) {
  auto insert = connection_->prepare("INSERT INTO t VALUES (?1, ?2)");
  ASSERT_TRUE(insert) << insert.error();
  // The length 3 keeps the bytes a, NUL, b; without it the string would end at the NUL and the
  // case would prove nothing.
  const std::string with_nul("a\0b", 3);
  struct Row {
    std::int64_t n;
    std::optional<std::string> s;
  };
  const std::vector<Row> rows{{std::numeric_limits<std::int64_t>::min(), ""},
                              {std::numeric_limits<std::int64_t>::max(), with_nul},
                              {7, std::nullopt}};
  for (const Row& row : rows) {
    ASSERT_TRUE(insert->bind_int64(1, row.n));
    ASSERT_TRUE(row.s ? insert->bind_text(2, *row.s) : insert->bind_null(2));
    ASSERT_TRUE(insert->run());
    // SQLite refuses to bind to a statement that was stepped and not reset, so the reset comes
    // before the next row's binds.
    insert->reset();
  }
  auto select = connection_->prepare("SELECT n, s FROM t ORDER BY rowid");
  ASSERT_TRUE(select);
  EXPECT_EQ(select->column_count(), 2);
  EXPECT_EQ(select->column_name(1), "s");
  for (const Row& row : rows) {
    ASSERT_EQ(select->step(), Step::Row);
    EXPECT_EQ(select->column_type(0), ColumnType::Integer);
    EXPECT_EQ(select->column_int64(0), row.n);
    if (row.s) {
      EXPECT_EQ(select->column_type(1), ColumnType::Text);  // an empty text is no NULL
      EXPECT_EQ(select->column_text(1), *row.s);
    } else {
      EXPECT_EQ(select->column_type(1), ColumnType::Null);
    }
  }
  EXPECT_EQ(select->step(), Step::Done);
}

TEST_F(SqliteConnectionTest, BindAllNumbersValuesFromOneAndReportsAnIndexOutOfRange) {
  auto select = connection_->prepare("SELECT ?, ?");
  ASSERT_TRUE(select);
  const std::vector<SqlValue> two{std::int64_t{5}, std::string("five")};
  ASSERT_TRUE(select->bind_all(two));
  ASSERT_EQ(select->step(), Step::Row);
  EXPECT_EQ(select->column_int64(0), 5);
  EXPECT_EQ(select->column_text(1), "five");
  // Without the reset the next bind could fail because the statement is still on a row, not
  // because of the index.
  select->reset();
  // The statement has two parameters, so the third value, bound at index 3, is the one refused.
  const std::vector<SqlValue> three{std::int64_t{1}, std::int64_t{2}, std::int64_t{3}};
  auto bound = select->bind_all(three);
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error(), "column index out of range");
}

TEST_F(SqliteConnectionTest, PrepareAndStepErrorsAreSqlitesMessages) {
  auto bad = connection_->prepare("SELEC 1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "near \"SELEC\": syntax error");
  ASSERT_TRUE(connection_->exec("CREATE TABLE k(v INTEGER NOT NULL)"));
  // This compiles, as NOT NULL is checked only when the row is inserted; the error comes from
  // step().
  auto insert = connection_->prepare("INSERT INTO k VALUES (NULL)");
  ASSERT_TRUE(insert);
  auto stepped = insert->step();
  ASSERT_FALSE(stepped);
  EXPECT_EQ(stepped.error(), "NOT NULL constraint failed: k.v");
}

TEST_F(SqliteConnectionTest, CachedStatementsArePreparedOncePerTextAndComeBackReset) {
  const std::uint64_t before = connection_->statements_prepared();
  for (std::int64_t n = 0; n < 5; ++n) {
    // The lease ends with each round and gives the statement back, so rounds two to five find it
    // idle and the counter rises by 1 in all.
    auto insert = connection_->cached("INSERT INTO t VALUES (?1, ?2)");
    ASSERT_TRUE(insert) << insert.error();
    // The second parameter is left unbound: the lease cleared the previous binding.
    ASSERT_TRUE((*insert)->bind_int64(1, n));
    ASSERT_TRUE((*insert)->run());
  }
  EXPECT_EQ(connection_->statements_prepared(), before + 1);
  {
    // Two leases of one text at once need two statements; the second is finalised on return.
    auto first = connection_->cached("SELECT count(*) FROM t WHERE s IS NULL");
    auto second = connection_->cached("SELECT count(*) FROM t WHERE s IS NULL");
    ASSERT_TRUE(first && second);
    EXPECT_NE((*first)->handle(), (*second)->handle());
    ASSERT_EQ((*first)->step(), Step::Row);
    // The five rows inserted above: SQLite treats an unbound parameter as NULL.
    EXPECT_EQ((*first)->column_int64(0), 5);
  }
  // One for the insert and two for the selects held at the same time.
  EXPECT_EQ(connection_->statements_prepared(), before + 3);
  auto again = connection_->cached("SELECT count(*) FROM t WHERE s IS NULL");
  ASSERT_TRUE(again);
  ASSERT_EQ((*again)->step(), Step::Row);  // reset on return, so it runs from the start
  EXPECT_EQ(connection_->statements_prepared(), before + 3);
}

TEST_F(SqliteConnectionTest, TheCacheKeepsABoundedNumberOfIdleStatements) {
  const std::uint64_t before = connection_->statements_prepared();
  // Eight more texts than fit. With K idle places the rounds prepare K + 8 and then 8, so K + 16
  // in all. That holds only if a full cache keeps what it has: dropping the oldest entry instead
  // would miss on every text in this cyclic order and give 2K + 16.
  const std::size_t texts = StatementCache::kMaxIdleStatements + 8;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < texts; ++i) {
      auto select = connection_->cached("SELECT " + std::to_string(i));
      ASSERT_TRUE(select);
    }
  }
  // The first round prepares every text; the second finds only the kept ones.
  EXPECT_EQ(connection_->statements_prepared(), before + texts + (texts - StatementCache::kMaxIdleStatements));
}

TEST_F(SqliteConnectionTest, TransactionsShowInTheAutocommitState) {
  EXPECT_FALSE(connection_->in_transaction());
  // BEGIN alone turns autocommit off, even though DEFERRED takes no lock yet.
  ASSERT_TRUE(connection_->exec("BEGIN DEFERRED"));
  EXPECT_TRUE(connection_->in_transaction());
  ASSERT_TRUE(connection_->exec("ROLLBACK"));
  EXPECT_FALSE(connection_->in_transaction());
}

TEST_F(SqliteConnectionTest, AMovedConnectionKeepsItsLeasesValid) {
  std::optional<Connection> moved;
  {
    auto lease = connection_->cached("SELECT 1");
    ASSERT_TRUE(lease);
    moved.emplace(std::move(*connection_));
    // Destroys the moved-from object while the lease is still out; a lease pointing into that
    // object would dangle from here on.
    connection_.reset();
    ASSERT_EQ((*lease)->step(), Step::Row);
    EXPECT_EQ((*lease)->column_int64(0), 1);
  }  // the lease goes back into the moved connection's cache
  auto again = moved->cached("SELECT 1");
  ASSERT_TRUE(again);
  // The count moves along with the cache, and the exec in SetUp adds nothing to it.
  EXPECT_EQ(moved->statements_prepared(), 1u);
}

}  // namespace
}  // namespace service::sqlite
