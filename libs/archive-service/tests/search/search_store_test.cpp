// search_store_test.cpp - searches run against an index written by the store's own writer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

#include "python_checker.hpp"
#include "search/sqlite_index_searcher.hpp"
#include "store_test_support.hpp"

namespace service::testing {
namespace {

// Checks searches against an index filled by the store's writer, comparing nids in exact order,
// totals, stored fields and the SQL that was run. Most tests share a fixture of five documents,
// while the paging test builds 6000 and works out each expected page in plain C++. Several cases
// run both while the index is being built and after finish, because the answers must stay the same
// although the statements may change. Statement traces show which lookups were made and which were
// skipped.
constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t k2022 = 1640995200000;  // 2022-01-01 00:00 UTC

// The five documents are chosen to collide. The word report is in the subject of 100 but in the
// bodies of 101 and 103, Anna sends 100 but receives 101, and 100 and 104 share one date so that
// only the nid can order them.
std::vector<IndexDoc> sample_docs() {
  IndexDoc report = make_doc(100, "Quarterly report", k2022 + 10 * 3600000);
  report.folder_path = "Inbox/Projects";
  report.sender = "Anna Berg";
  report.sender_text = "Anna Berg anna@example.com";
  report.recipients = "Carl carl@example.com";
  report.body = "the figures";
  report.has_att = true;
  IndexDoc lunch = make_doc(101, "Lunch", k2022 - 1);  // the last millisecond of 2021
  lunch.sender_text = "Carl carl@example.com";
  lunch.recipients = "Anna Berg anna@example.com";
  lunch.body = "report on lunch";
  // One millisecond into 2 January 2022, which makes this the newest document and puts it outside
  // a before: filter of 1 January.
  IndexDoc trip = make_doc(102, "100% done", k2022 + kDay + 1);
  trip.folder_path = "Archive/50%_Off";
  trip.sender_text = "Dora";
  trip.body = "Tokyo 東京 trip";
  trip.attachments = "map.pdf";
  trip.has_att = true;
  trip.kind = archive::ItemKind::Appointment;
  IndexDoc undated = make_doc(103, "No date", std::nullopt);
  // Differs from Archive/50%_Off only where that path has % and _. If those acted as wildcards,
  // the folder term 50%_off would find this document too.
  undated.folder_path = "Archive/50xxoff";
  undated.body = "report draft, say \"hi\"";
  IndexDoc same_time = make_doc(104, "Equal date", k2022 + 10 * 3600000);
  same_time.folder_path = "Sent";
  return {report, lunch, trip, undated, same_time};
}

// Gives each test its own index holding the five sample documents, with a searcher opened after
// they were written.
class SearchStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.write(sample_docs());
    auto searcher = fixture_.store().open_searcher();
    ASSERT_TRUE(searcher) << searcher.error();
    searcher_ = std::move(*searcher);
  }

  // Returns the nids of one page in the order of its rows. A failed search is recorded as a test
  // failure and gives an empty list, so the caller's comparison still runs.
  [[nodiscard]] std::vector<std::uint32_t> nids(const ParsedQuery& query, std::uint64_t offset = 0,
                                                std::uint64_t limit = 500) {
    auto page = searcher_->search(query, offset, limit);
    EXPECT_TRUE(page) << page.error();
    std::vector<std::uint32_t> found;
    if (!page) return found;
    for (const IndexRow& row : page->rows) found.push_back(row.nid);
    // The total counts every match, not just the rows of the page, so it can equal the rows found
    // only when the page starts at 0 and the limit is large enough for all of them.
    EXPECT_EQ(page->total, offset == 0 ? found.size() : page->total);
    return found;
  }

  StoreFixture fixture_;
  // Declared after the fixture and so destroyed before it, which closes the searcher while the
  // store still exists.
  std::unique_ptr<IndexSearcher> searcher_;
};

// The nids are compared as a sequence, so a case checks the order as well as the set.
struct SearchCase {
  const char* name;
  ParsedQuery query;
  std::vector<std::uint32_t> nids;
};

// The cases are shared by the tests before and after finish, so each answer must hold in both
// states. With no query the order is 102 (2 January), then 104 and 100 (both 1 January at 10:00,
// higher nid first), 101 (the end of 2021) and 103 (no date).
std::vector<SearchCase> newest_first_cases() {
  const auto text = [](std::vector<std::string> terms) { return ParsedQuery{.text = std::move(terms)}; };
  return {
      {"nothing asked: everything, undated last, higher nid first on a tie", {}, {102, 104, 100, 101, 103}},
      {"a word in any column", text({"report"}), {100, 101, 103}},
      {"a prefix", text({"repo"}), {100, 101, 103}},
      {"case and diacritics fold", text({"RÉPORT"}), {100, 101, 103}},
      {"every term must match", text({"report", "lunch"}), {101}},
      {"a phrase keeps its order", text({"draft report"}), {}},
      {"a quote inside a term", text({"say \"hi"}), {103}},
      {"one ideograph", text({"京"}), {102}},
      {"an address", text({"carl@example.com"}), {100, 101}},
      {"an attachment name", text({"map"}), {102}},
      {"from: on the sender column", {.from = {"anna"}}, {100}},
      {"to: on the recipients column", {.to = {"anna"}}, {101}},
      {"subject: on the subject column", {.subject = {"report"}}, {100}},
      {"a term and a column filter", {.text = {"report"}, .from = {"carl"}}, {101}},
      {"after: from the first millisecond of its day", {.after = "2022-01-01"}, {102, 104, 100}},
      {"before: through the last millisecond of its day", {.before = "2021-12-31"}, {101}},
      {"after: and before: on one day", {.after = "2022-01-01", .before = "2022-01-01"}, {104, 100}},
      {"before: the first day matches nothing", {.before = "0000-01-01"}, {}},
      {"has:attachment", {.has_attachment = true}, {102, 100}},
      {"a folder term", {.folder = {"inbox"}}, {100, 101}},
      {"a folder term in capitals", {.folder = {"INBOX"}}, {100, 101}},
      {"a later folder name", {.folder = {"projects"}}, {100}},
      {"% and _ are literal", {.folder = {"50%_off"}}, {102}},
      {"a lone %", {.folder = {"%"}}, {102}},
      {"a lone _", {.folder = {"_"}}, {102}},
      {"every folder term must match", {.folder = {"archive", "xx"}}, {103}},
      {"dropped terms match nothing even with a folder", {.text = {":"}, .folder = {"inbox"}}, {}},
      {"a dropped term beside a kept one", {.text = {"-", "lunch"}}, {101}},
      {"a word that matches nothing", text({"lunchbox"}), {}},
      {"a phrase whose last word is no term", text({"the figure2"}), {}},
      {"a phrase whose first word is only a prefix", text({"figure the"}), {}},
      {"a prefix of the last word of a phrase", text({"the fig"}), {100}},
      {"a digit prefix", text({"10"}), {102}},
      {"a term of punctuation and a word", text({"--report--"}), {100, 101, 103}},
      // Circled letters are alphabetic, but the tokenizer indexes no token for them.
      {"a term the tokenizer never indexes beside a kept one", {.text = {"report", "\u24B6"}}, {100, 101, 103}},
      {"such a term in a column filter", {.text = {"lunch"}, .subject = {"\u24B6\u24B7"}}, {101}},
      {"such a term alone", {.from = {"\u24B6"}}, {}},
  };
}

TEST_F(SearchStoreTest, QueriesFindTheirItemsNewestFirst) {
  for (const SearchCase& c : newest_first_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nids(c.query), c.nids);
  }
}

TEST_F(SearchStoreTest, AFinishedIndexFindsTheSameItemsAndRulesOutTermsItLacks) {
  const std::atomic<bool> stop{false};
  // Stays false, so nothing asks finish to stop early.
  ASSERT_TRUE(fixture_.writer()->finish(stop));
  for (const SearchCase& c : newest_first_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nids(c.query), c.nids);
  }
  // The trace attaches to the SQLite connection, which is taken from the concrete searcher.
  auto* searcher = dynamic_cast<SqliteIndexSearcher*>(searcher_.get());
  ASSERT_NE(searcher, nullptr);
  StatementTrace trace(searcher->connection());
  // A word no term begins with is told by the list alone, the full-text table is never asked.
  auto none = searcher_->search(ParsedQuery{.text = {"lunch"}, .from = {"Anna Bergman"}}, 0, 10);
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->total, 0u);
  EXPECT_TRUE(none->rows.empty());
  // A last word is looked up as a range whose upper bound is the word with its final letter raised
  // by one: lunch to lunci takes in every term that begins with lunch. Two rows are enough to tell
  // none, one and several apart. The word anna is not the last of its phrase, so it must exist
  // exactly. No term begins with bergman, as berg is shorter and sorts before the range, and so
  // the search ends there.
  const std::vector<std::string> lookups{"SELECT term FROM terms WHERE term >= 'lunch' AND term < 'lunci' LIMIT 2",
                                         "SELECT 1 FROM terms WHERE term = 'anna'",
                                         "SELECT term FROM terms WHERE term >= 'bergman' AND term < 'bergmao' LIMIT 2"};
  EXPECT_EQ(trace.statements(), lookups);
  // Terms outside ASCII are left to the full-text table.
  trace.clear();
  EXPECT_EQ(nids(ParsedQuery{.text = {"RÉPORT"}}), (std::vector<std::uint32_t>{100, 101, 103}));
  ASSERT_FALSE(trace.statements().empty());
  EXPECT_EQ(trace.statements().front(), R"(SELECT rowid FROM fts WHERE fts MATCH '"RÉPORT"*' ORDER BY rowid)");
}

// Once the index is finished, a last word that begins no other term is matched without the
// trailing star. The term lunch stands alone in its range, so Lunch becomes an exact match, while
// repo also begins report and must stay a prefix. The rows found have to be right in either form.
TEST_F(SearchStoreTest, AFinishedIndexMatchesAWordThatBeginsNoOtherTermAsItIs) {
  const std::atomic<bool> stop{false};
  ASSERT_TRUE(fixture_.writer()->finish(stop));
  auto* searcher = dynamic_cast<SqliteIndexSearcher*>(searcher_.get());
  ASSERT_NE(searcher, nullptr);
  // The match field holds the full-text expression expected in the traced statement, without the
  // SQL quotes around it.
  struct ExactCase {
    ParsedQuery query;
    const char* match;
    std::vector<std::uint32_t> nids;
  };
  const std::vector<ExactCase> cases{
      {{.text = {"Lunch"}}, R"("Lunch")", {101}},
      {{.text = {"report", "LUNCH"}}, R"("report" AND "LUNCH")", {101}},
      // "report" and "100" are longer terms that these begin.
      {{.text = {"repo"}}, R"("repo"*)", {100, 101, 103}},
      {{.text = {"10"}}, R"("10"*)", {102}},
      {{.text = {"the fig"}}, R"("the fig"*)", {100}},
      // Only the last token of a phrase is ever a prefix.
      {{.text = {"report draft"}}, R"("report draft")", {103}},
      {{.from = {"anna"}, .subject = {"quarterly"}}, R"(sender : "anna" AND subject : "quarterly")", {100}},
      // The list only tells about plain ASCII terms.
      {{.text = {"RÉPORT"}}, R"("RÉPORT"*)", {100, 101, 103}},
      {{.text = {"Lunch"}, .before = "2021-12-31"}, R"("Lunch")", {101}},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.match);
    // A new trace for each case, so it holds only that case's statements.
    StatementTrace trace(searcher->connection());
    EXPECT_EQ(nids(c.query), c.nids);
    // The closing quote is part of the needle. Without it, an expected "Lunch" would also be found
    // inside "Lunch"*, and a prefix match would pass as an exact one.
    const std::string needle = fmt::format("MATCH '{}'", c.match);
    const std::vector<std::string> statements = trace.statements();
    // The term lookups contain no MATCH, so this skips them and picks the first statement that
    // asks the full-text table.
    const auto matching = std::find_if(statements.begin(), statements.end(), [](const std::string& statement) {
      return statement.find(" MATCH ") != std::string::npos;
    });
    // Must stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(matching, statements.end());
    EXPECT_NE(matching->find(needle), std::string::npos) << *matching;
  }
}

TEST_F(SearchStoreTest, RowsCarryTheStoredFields) {
  auto page = searcher_->search(ParsedQuery{.text = {"tokyo"}}, 0, 10);
  ASSERT_TRUE(page) << page.error();
  ASSERT_EQ(page->rows.size(), 1u);
  // The sender is expected empty although the document is found by sender terms: the sample sets
  // sender_text for it, and the row carries the separate sender field.
  const IndexRow expected{.nid = 102,
                          .folder = 0x8022,
                          .kind = archive::ItemKind::Appointment,
                          .subject = "100% done",
                          .sender = "",
                          .date = k2022 + kDay + 1,
                          .has_att = true};
  EXPECT_EQ(page->rows[0], expected);
  auto undated = searcher_->search(ParsedQuery{.subject = {"no date"}}, 0, 10);
  ASSERT_TRUE(undated && undated->rows.size() == 1);
  // A missing date must come back as no value, not as 0, which would read as a day in 1970.
  EXPECT_EQ(undated->rows[0].date, std::nullopt);
  EXPECT_FALSE(undated->rows[0].has_att);
}

// With five documents, offset 4 and limit 2 leave one row and offset 5 leaves none, yet the total
// is 5 on every page.
TEST_F(SearchStoreTest, OffsetAndLimitPickAPageAndTotalCountsEveryMatch) {
  struct PageCase {
    std::uint64_t offset;
    std::uint64_t limit;
    std::vector<std::uint32_t> nids;
  };
  // Lies above the signed 64-bit range that SQLite integers have. As a limit it must give all the
  // rows, and as an offset none.
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  const std::vector<PageCase> cases{
      {0, 2, {102, 104}},
      {1, 2, {104, 100}},
      {4, 2, {103}},
      {5, 2, {}},
      {0, kHuge, {102, 104, 100, 101, 103}},
      // Offsets past the signed range would wrap negative and give the first page.
      {std::uint64_t{1} << 63, 2, {}},
      {kHuge, 2, {}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.offset);
    auto page = searcher_->search(ParsedQuery{}, c.offset, c.limit);
    ASSERT_TRUE(page) << page.error();
    std::vector<std::uint32_t> found;
    for (const IndexRow& row : page->rows) found.push_back(row.nid);
    EXPECT_EQ(found, c.nids);
    EXPECT_EQ(page->total, 5u);
  }
}

// Terms made only of punctuation are dropped, and a query whose text and from terms all go that
// way must find nothing. The folder term alone would match 100 and 101, so ignoring the dropped
// terms would wrongly widen the search.
TEST_F(SearchStoreTest, TermsThatAreAllDroppedRunNoStatement) {
  auto* searcher = dynamic_cast<SqliteIndexSearcher*>(searcher_.get());
  ASSERT_NE(searcher, nullptr);
  const StatementTrace trace(searcher->connection());
  auto page = searcher_->search(ParsedQuery{.text = {":", "--"}, .from = {"@"}, .folder = {"inbox"}}, 0, 10);
  ASSERT_TRUE(page) << page.error();
  EXPECT_TRUE(page->rows.empty());
  EXPECT_EQ(page->total, 0u);
  EXPECT_EQ(trace.statements(), std::vector<std::string>{});
  // An ordinary search through the same trace shows that the trace does record, which gives the
  // empty list above its meaning.
  ASSERT_TRUE(searcher_->search(ParsedQuery{.text = {"lunch"}}, 0, 10));
  // The matches, then the page, with the term only ever a bound value.
  const std::vector<std::string> expected{
      R"(SELECT rowid FROM fts WHERE fts MATCH '"lunch"*' ORDER BY rowid)",
      R"(SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att FROM docs d JOIN fts ON fts.rowid = d.nid WHERE fts MATCH '"lunch"*' ORDER BY d.date DESC, d.nid DESC LIMIT 10 OFFSET 0)"};
  EXPECT_EQ(trace.statements(), expected);
}

// Covers two early ends. With no match the page query is skipped after the list of rowids, and
// with an offset at or past the total it is skipped after the count.
TEST_F(SearchStoreTest, NoRowsAreReadPastTheLastMatch) {
  auto* searcher = dynamic_cast<SqliteIndexSearcher*>(searcher_.get());
  ASSERT_NE(searcher, nullptr);
  StatementTrace trace(searcher->connection());
  auto none = searcher_->search(ParsedQuery{.text = {"nowhere"}}, 0, 10);
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->total, 0u);
  EXPECT_TRUE(none->rows.empty());
  EXPECT_EQ(trace.statements(),
            std::vector<std::string>{R"(SELECT rowid FROM fts WHERE fts MATCH '"nowhere"*' ORDER BY rowid)"});
  trace.clear();
  // Only 100 and 102 have attachments, so offset 2 is the first one past the last match.
  auto past = searcher_->search(ParsedQuery{.has_attachment = true}, 2, 10);
  ASSERT_TRUE(past) << past.error();
  EXPECT_EQ(past->total, 2u);
  EXPECT_TRUE(past->rows.empty());
  EXPECT_EQ(trace.statements(), std::vector<std::string>{"SELECT count(*) FROM docs d WHERE d.has_att = 1"});
}

// Enough matches for a page to be found by walking the date index: dates with many ties, every
// seventh item undated, two folders, every third item with an attachment, two senders and one
// recipient for every third item.
std::vector<IndexDoc> many_docs() {
  std::vector<IndexDoc> docs;
  for (std::uint32_t i = 0; i < 6000; ++i) {
    // 7919 shares no factor with 1500, so the days are spread evenly and each comes up four times
    // in 6000 items before the undated ones are taken out. Those are 858 items, which leaves 5142
    // with a date.
    const std::optional<std::int64_t> date =
        i % 7 == 0 ? std::nullopt
                   : std::optional<std::int64_t>(k2022 + static_cast<std::int64_t>(i * 7919 % 1500) * kDay);
    // 4099 shares no factor with 6000, so every nid from 1000 to 6999 is used exactly once, but
    // not in the order of writing. An order by nid therefore cannot come about by insertion alone.
    IndexDoc doc = make_doc(1000 + (i * 4099) % 6000, "common", date);
    doc.body = i < 5 ? "rare" : "";
    // Gives 1200 items in Sent and 4800 in Inbox, so the folder case at offset 4750 gets exactly
    // the last 50.
    doc.folder_path = i % 5 == 0 ? "Sent" : "Inbox";
    doc.has_att = i % 3 == 0;
    doc.sender_text = i % 2 == 0 ? "Anna anna@example.com" : "Bert bert@example.com";
    if (i % 3 == 1) doc.recipients = "Carl";
    docs.push_back(std::move(doc));
  }
  return docs;
}

// The page of `docs` that `keep` selects, newest first, undated last, the higher nid first on a
// tie: what the searcher must give, worked out without SQL.
template <typename Keep>
std::vector<std::uint32_t> expected_page(std::vector<IndexDoc> docs, Keep keep, std::size_t offset, std::size_t limit,
                                         std::size_t& total) {
  // The documents were passed by value, so they can be erased and sorted here without touching the
  // caller's list.
  std::erase_if(docs, [&](const IndexDoc& doc) { return !keep(doc); });
  std::sort(docs.begin(), docs.end(), [](const IndexDoc& a, const IndexDoc& b) {
    // When just one of the two has a date, that one comes first, which puts the undated items
    // last.
    if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
    // Both dates are present when they are dereferenced: the line above has dealt with one
    // missing, and two missing dates compare equal and fall through to the nid.
    if (a.date != b.date) return *a.date > *b.date;
    return a.nid > b.nid;
  });
  // Taken after the filter and before the page is cut, as the searcher's total is.
  total = docs.size();
  std::vector<std::uint32_t> nids;
  for (std::size_t i = offset; i < docs.size() && i < offset + limit; ++i) nids.push_back(docs[i].nid);
  return nids;
}

// Compares pages of 50 with the same pages worked out without SQL, over enough matches and ties
// for a wrong order to show. The page at offset 5130, for one, holds the last 12 dated items and
// the first 38 undated ones.
TEST(SearchStorePaging, ManyMatchesComeInTheSameOrderAsFewWithTheirFilters) {
  StoreFixture fixture;
  const std::vector<IndexDoc> docs = many_docs();
  // Writes twelve batches of 500. The end of each slice is not clamped, so the number of documents
  // must stay a multiple of 500.
  for (std::size_t first = 0; first < docs.size(); first += 500) {
    fixture.write(std::vector<IndexDoc>(docs.begin() + static_cast<std::ptrdiff_t>(first),
                                        docs.begin() + static_cast<std::ptrdiff_t>(first + 500)));
  }
  auto searcher = fixture.store().open_searcher();
  ASSERT_TRUE(searcher) << searcher.error();
  // 200 days after 1 January 2022 is 20 July, the date the queries below give as text. The two
  // must be changed together.
  const std::int64_t after = k2022 + 200 * kDay;
  const auto any = [](const IndexDoc&) { return true; };
  const auto is_anna = [](const IndexDoc& doc) { return doc.sender_text.starts_with("Anna"); };
  // The keep function states in C++ what the query asks for. A case is only valid while both
  // select the same documents.
  struct PagingCase {
    const char* name;
    ParsedQuery query;
    std::function<bool(const IndexDoc&)> keep;
    std::size_t offset;
  };
  const std::vector<PagingCase> cases{
      {"the first page of every item", {.text = {"common"}}, any, 0},
      {"a page inside a run of equal dates", {.text = {"comm"}}, any, 1337},
      {"the page where the undated items begin", {.text = {"common"}}, any, 5130},
      {"the last items", {.text = {"common"}}, any, 5990},
      {"one past the last item", {.text = {"common"}}, any, 6000},
      {"a date filter",
       {.text = {"common"}, .after = "2022-07-20"},
       [&](const IndexDoc& doc) { return doc.date && *doc.date >= after; },
       40},
      {"a folder filter: a sort however many the matches",
       {.text = {"common"}, .folder = {"inbox"}},
       [](const IndexDoc& doc) { return doc.folder_path == "Inbox"; },
       4750},
      {"an attachment filter: a sort",
       {.text = {"common"}, .has_attachment = true},
       [](const IndexDoc& doc) { return doc.has_att; },
       100},
      {"a word in the oldest items only",
       {.text = {"rare"}},
       [](const IndexDoc& doc) { return doc.body == "rare"; },
       0},
      // From and to terms alone match in the table of the addresses, through the same paths.
      {"a from term", {.from = {"ann"}}, is_anna, 1337},
      {"a from term and a date filter",
       {.from = {"anna"}, .after = "2022-07-20"},
       [&](const IndexDoc& doc) { return is_anna(doc) && doc.date && *doc.date >= after; },
       40},
      {"a from term and a folder filter",
       {.from = {"anna@example"}, .folder = {"sent"}},
       [&](const IndexDoc& doc) { return is_anna(doc) && doc.folder_path == "Sent"; },
       100},
      {"a to term beside a word of the body",
       {.text = {"rare"}, .to = {"carl"}},
       [](const IndexDoc& doc) { return doc.body == "rare" && doc.recipients == "Carl"; },
       0},
      {"a from term that only subjects hold", {.from = {"common"}}, [](const IndexDoc&) { return false; }, 0},
  };
  // While the index is built, and once its term list makes whole words exact phrases.
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "being built");
    // Finishing happens in the second pass only, so the unfinished pass has to come first. The
    // searcher opened before the passes stays in use across it.
    if (finished) {
      const std::atomic<bool> stop{false};
      ASSERT_TRUE(fixture.writer()->finish(stop));
    }
    for (const PagingCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::size_t total = 0;
      const std::vector<std::uint32_t> expected = expected_page(docs, c.keep, c.offset, 50, total);
      auto page = (*searcher)->search(c.query, c.offset, 50);
      ASSERT_TRUE(page) << page.error();
      std::vector<std::uint32_t> found;
      for (const IndexRow& row : page->rows) found.push_back(row.nid);
      EXPECT_EQ(found, expected);
      EXPECT_EQ(page->total, total);
    }
  }
}

// The same open searcher is asked before and after the write, so a new batch must become visible
// without reopening it.
TEST_F(SearchStoreTest, TheSearcherSeesBatchesCommittedAfterItOpened) {
  EXPECT_EQ(nids(ParsedQuery{.text = {"later"}}), std::vector<std::uint32_t>{});
  fixture_.write({make_doc(200, "later arrival", k2022)});
  EXPECT_EQ(nids(ParsedQuery{.text = {"later"}}), std::vector<std::uint32_t>{200});
}

TEST_F(SearchStoreTest, UnknownKindsReadAsOtherAndBadColumnsFailTheWholePage) {
  // The sqlite3 program inserts the row directly into docs, past the store's writer, to get a kind
  // no ItemKind stands for. The row has no full-text entry, so it is looked up by its folder.
  const archive::testing::CheckerRun odd =
      archive::testing::run_program({SQLITE3_EXECUTABLE, fixture_.db_path().string(),
                                     "INSERT INTO docs VALUES (300, 1, 'odd', 'weird', 'odd kind', '', 5, 0)"});
  ASSERT_EQ(odd.exit_code, 0);
  auto page = searcher_->search(ParsedQuery{.folder = {"odd"}}, 0, 10);
  ASSERT_TRUE(page) << page.error();
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].kind, archive::ItemKind::Other);

  // The subject is a blob this time. Its date of 4 sorts the row after 300, whose date is 5, so a
  // good row comes first and the page must still fail as a whole.
  const archive::testing::CheckerRun blob =
      archive::testing::run_program({SQLITE3_EXECUTABLE, fixture_.db_path().string(),
                                     "INSERT INTO docs VALUES (301, 1, 'odd', 'email', X'00', '', 4, 0)"});
  ASSERT_EQ(blob.exit_code, 0);
  auto failed = searcher_->search(ParsedQuery{.folder = {"odd"}}, 0, 10);
  ASSERT_FALSE(failed);
  // Columns count from 0 in the order selected: nid, folder, kind, subject.
  EXPECT_EQ(failed.error(), "column 3 (subject) holds blob where text was expected");
  // The searcher stays usable.
  EXPECT_EQ(nids(ParsedQuery{.text = {"lunch"}}), std::vector<std::uint32_t>{101});
}

// The query is built without any parsing, so the searcher itself has to refuse month 13 and name
// the date in its error.
TEST_F(SearchStoreTest, AHandBuiltQueryWithABadDateIsAnError) {
  auto page = searcher_->search(ParsedQuery{.after = "2022-13-01"}, 0, 10);
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().find("2022-13-01"), std::string::npos);
}

}  // namespace
}  // namespace service::testing
