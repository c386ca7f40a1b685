// search_terms_test.cpp - query terms as full-text phrases, folder patterns, stored kind texts and
// the statement texts that a query gives.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "python_checker.hpp"
#include "search/fts_terms.hpp"
#include "search/fts_tokenizer.hpp"
#include "search/index_database.hpp"
#include "search/kind_text.hpp"
#include "search/match_walk.hpp"
#include "search/search_plan.hpp"
#include "sqlite/sqlite_connection.hpp"
#include "text/utf8.hpp"

namespace service {
namespace {

/// The index's tokenizer, on a connection of its own.
class MemoryTokenizer {
 public:
  // A failed open is kept rather than thrown here: the lambda passes the connection's error on to
  // tokenizer_, and get() reports it. The lambda may read connection_ because that member is
  // initialised first.
  MemoryTokenizer()
      : connection_(sqlite::Connection::open(":memory:", kIndexWriterOpenFlags, kIndexBusyTimeout)),
        tokenizer_([this]() -> std::expected<FtsTokenizer, std::string> {
          if (!connection_) return std::unexpected(connection_.error());
          return FtsTokenizer::open(connection_->handle());
        }()) {}
  // Throws with the stored error text, so a test whose tokenizer did not open stops there. The
  // reference is good only while this object lives; for a temporary, as in
  // MemoryTokenizer().get(), that is the end of the full expression.
  [[nodiscard]] const FtsTokenizer& get() const {
    if (!tokenizer_) throw std::runtime_error(tokenizer_.error());
    return *tokenizer_;
  }

 private:
  // Must stay declared before tokenizer_, which is opened on this connection's handle: members are
  // initialised in this order and destroyed in reverse, so the connection outlives the tokenizer.
  std::expected<sqlite::Connection, std::string> connection_;
  std::expected<FtsTokenizer, std::string> tokenizer_;
};

// One input and what it must become. An empty `quoted` means that the term is dropped because the
// tokenizer would find no token in it.
struct QuoteCase {
  const char* term;
  bool segment_cjk;
  std::optional<std::string> quoted;
};

// A kept term becomes one quoted phrase with each inner quote doubled, and the star after the
// closing quote makes its last token a prefix: say "hi" gives "say ""hi"""*. Inside the quotes,
// FTS5 operators such as OR, the colon and the star are plain text. With segmenting on, each CJK
// character gets a blank on both sides, so two neighbours end up with two blanks between them.
TEST(SearchTerms, QuoteFtsTermMakesOnePrefixPhraseOrDropsTheTerm) {
  const std::vector<QuoteCase> cases{
      {"anna", true, R"("anna"*)"},
      {R"(say "hi")", true, R"("say ""hi"""*)"},
      {R"(")", true, std::nullopt},
      {R"(a"b)", true, R"("a""b"*)"},
      {"from:anna OR x*", true, R"("from:anna OR x*"*)"},
      {"", true, std::nullopt},
      {":", true, std::nullopt},
      {"-", true, std::nullopt},
      {"--!?*()", true, std::nullopt},
      {" \t ", true, std::nullopt},
      {"_", true, std::nullopt},
      {"\u20AC\u00A9\u00B1", true, std::nullopt},  // currency, copyright, plus-minus: symbols only
      {"\xFF\xFE", true, std::nullopt},            // not UTF-8
      {"\u00AA", true, "\"\u00AA\"*"},             // the first alphabetic character past ASCII
      {"\u00B2", true, "\"\u00B2\"*"},             // superscript two, No
      {"\u00B5", true, "\"\u00B5\"*"},             // micro sign, alphabetic
      {"\u216B", true, "\"\u216B\"*"},             // Roman numeral twelve, Nl
      {"\u0663", true, "\"\u0663\"*"},             // Arabic-Indic digit three, Nd
      {"\u24B6", true, std::nullopt},              // circled A: alphabetic, but a symbol to the tokenizer
      {"\u24B6\u24B7", true, std::nullopt},
      {"\u24B6\u2460", true, "\"\u24B6\u2460\"*"},  // a circled digit is a number to it
      {"\u0301", true, std::nullopt},               // a combining mark alone: a diacritic, removed
      {"-\u00E9-", true, "\"-\u00E9-\"*"},
      {"東京", true, "\" 東  京 \"*"},
      {"東京", false, "\"東京\"*"},
      {"x東", true, "\"x 東 \"*"},
      {"한국", true, "\" 한  국 \"*"},
  };
  const MemoryTokenizer tokenizer;
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(quote_fts_term(c.term, c.segment_cjk, tokenizer.get()), c.quoted);
  }
}

// A sample on both sides of the places where the answer changes, such as 0xA9 (no token) against
// 0xAA (token). It asks the tokenizer directly, without the quoting step.
TEST(SearchTerms, TermsKeepTheCharactersThatTheTokenizerKeeps) {
  struct Case {
    char32_t code_point;
    bool token;
  };
  constexpr std::array kCases{
      Case{U'a', true},   Case{U'Z', true},     Case{U'0', true},    Case{U'9', true},    Case{U'_', false},
      Case{U'@', false},  Case{0x7F, false},    Case{0xA9, false},   Case{0xAA, true},    Case{0xB1, false},
      Case{0xB2, true},   Case{0xB9, true},     Case{0xBC, true},    Case{0xD7, false},   Case{0x3000, false},
      Case{0x3042, true}, Case{0x1F600, false}, Case{0x24B6, false}, Case{0xFFFD, false},
  };
  const MemoryTokenizer tokenizer;
  for (const Case& c : kCases) {
    // The cast makes the trace show the code point as a number.
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    std::string text;
    text::utf8::append(text, c.code_point);
    EXPECT_EQ(tokenizer.get().finds_token(text), c.token);
  }
}

// Checks quote_fts_term against a real FTS5 index. The row id of each inserted character is its
// code point, so the `doc` column of the vocabulary table lists the code points that gave a token.
// The script counts to 1114111 (0x10FFFF) and skips 55296 to 57343, the surrogates 0xD800 to
// 0xDFFF, which are no characters of their own.
TEST(SearchTerms, EveryCharacterMakesATermExactlyWhenTheIndexWouldHoldAToken) {
  // The sqlite3 shell indexes every scalar value by itself in a table set up as the index's,
  // and lists those that gave a token.
  const std::string script = fmt::format(
      "CREATE VIRTUAL TABLE t USING fts5(x, tokenize='{} {} {}');"
      "CREATE VIRTUAL TABLE v USING fts5vocab(t, 'instance');"
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1114111) "
      "INSERT INTO t(rowid, x) SELECT n, char(n) FROM c WHERE n NOT BETWEEN 55296 AND 57343;"
      "SELECT DISTINCT doc FROM v ORDER BY doc;",
      kFtsTokenizerName, kFtsTokenizerArguments[0], kFtsTokenizerArguments[1]);
  const archive::testing::CheckerRun shell = archive::testing::run_program({SQLITE3_EXECUTABLE, ":memory:", script});
  ASSERT_EQ(shell.exit_code, 0);
  // One flag for each code point from 0 to 0x10FFFF, so a listed number can be used as the index
  // directly.
  std::vector<bool> indexed(0x110000, false);
  std::istringstream lines(shell.output);
  // The loop ends at the first read that fails, which is the end of the shell's output.
  for (std::uint32_t doc = 0; lines >> doc;) {
    if (doc < indexed.size()) indexed[doc] = true;
  }
  const MemoryTokenizer tokenizer;
  std::size_t disagreements = 0;
  // Starts at 1 as the script does, so U+0000 is compared on neither side.
  for (char32_t c = 1; c < 0x110000; ++c) {
    // The script left the surrogates out too, so there is nothing to compare them with.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string term;
    text::utf8::append(term, c);
    // Segmenting is off, so that the term is the bare character which the shell indexed. The
    // counter rises only on a mismatch, because && stops before it otherwise, and just the first
    // ten are printed; the total is still checked after the loop.
    if (quote_fts_term(term, false, tokenizer.get()).has_value() != indexed[c] && ++disagreements <= 10) {
      ADD_FAILURE() << fmt::format("U+{:04X}: indexed {}", static_cast<std::uint32_t>(c), indexed[c]);
    }
  }
  EXPECT_EQ(disagreements, 0U);
}

// Each kind has to survive being stored as text and read back. Reading is exact: a capital letter,
// a trailing blank or an underscore for the hyphen of "distribution-list" already gives Other, and
// no text is refused.
TEST(SearchTerms, KindTextsReadBackExactlyAndAnythingElseIsOther) {
  using archive::ItemKind;
  for (const ItemKind kind :
       {ItemKind::Email, ItemKind::Meeting, ItemKind::Appointment, ItemKind::Contact, ItemKind::DistributionList,
        ItemKind::Task, ItemKind::Note, ItemKind::Journal, ItemKind::Report, ItemKind::Other}) {
    EXPECT_EQ(item_kind_from_text(archive::item_kind_text(kind)), kind) << archive::item_kind_text(kind);
  }
  for (const char* other : {"", "Email", "email ", "distribution_list", "weird"}) {
    EXPECT_EQ(item_kind_from_text(other), ItemKind::Other) << other;
  }
}

TEST(SearchTerms, FolderPatternsAreLowerCasedWithTheirWildcardsEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Inbox", "%inbox%"},   {"50%_Off", R"(%50\%\_off%)"},    {R"(a\b)", R"(%a\\b%)"},
      {R"(\%)", R"(%\\\%%)"}, {"ÄRGER/ΣΟΦΟΣ", "%ärger/σοφος%"}, {"", "%%"},
  };
  for (const auto& [term, pattern] : cases) EXPECT_EQ(folder_like_pattern(term), pattern) << term;
}

// The order of the conditions in the statement and of the bound values must agree, since the
// placeholders are positional: the MATCH text first, then the date, then the folder pattern.
TEST(SearchPlan, AQueryWithTermsFiltersAndAFolderGivesTheJoinedStatement) {
  const MemoryTokenizer tokenizer;
  ParsedQuery query;
  query.text = {"report"};
  query.from = {"anna"};
  query.folder = {"Inbox"};
  query.after = "2022-01-01";
  auto plan = build_search_plan(query, true, tokenizer.get());
  // The result has two layers: the outer one is empty on an error, the inner one when no term of
  // the query can match. Both must hold before the plan is read.
  ASSERT_TRUE(plan && *plan);
  EXPECT_EQ(
      (*plan)->page_sql(),
      "SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att FROM docs d JOIN fts ON fts.rowid = "
      "d.nid WHERE fts MATCH ? AND d.date >= ? AND d.folder_path LIKE ? ESCAPE '\\' ORDER BY d.date DESC, d.nid "
      "DESC LIMIT ? OFFSET ?");
  EXPECT_EQ((*plan)->count_sql(),
            "SELECT count(*) FROM docs d JOIN fts ON fts.rowid = d.nid WHERE fts MATCH ? AND d.date >= ? AND "
            "d.folder_path LIKE ? ESCAPE '\\'");
  // A folder filter makes the page a sort, however many the matches.
  EXPECT_FALSE((*plan)->walks_dates(1'000'000));
  // 1640995200000 is the start of 2022-01-01 in UTC as milliseconds since 1970, and `after`
  // includes that day through >=.
  const std::vector<sqlite::SqlValue> expected{std::string(R"("report"* AND sender : "anna"*)"),
                                               std::int64_t{1640995200000}, std::string("%inbox%")};
  EXPECT_EQ((*plan)->parameters, expected);
  // The page statement takes the same values as the count and then its LIMIT and OFFSET.
  // page_parameters is called with the offset first (100, 50) but has to give the limit first, as
  // the statement does.
  std::vector<sqlite::SqlValue> page = expected;
  page.emplace_back(std::int64_t{50});
  page.emplace_back(std::int64_t{100});
  EXPECT_EQ((*plan)->page_parameters(100, 50), page);
}

// The clauses follow a fixed order of text, sender, recipients and subject, not the order in which
// the query was filled. A dropped term must take its AND with it, or the expression would be a
// syntax error for FTS5.
TEST(SearchPlan, MatchClausesComeInFieldOrderWithDroppedTermsLeftOut) {
  ParsedQuery query;
  query.subject = {"budget", ":"};
  query.to = {"carl"};
  query.from = {"-", "anna"};
  query.text = {"x", "?"};
  EXPECT_EQ(fts_match_expression(query, true, MemoryTokenizer().get()),
            R"("x"* AND sender : "anna"* AND recipients : "carl"* AND subject : "budget"*)");
}

TEST(SearchPlan, TermsAloneAreCountedInTheFullTextTableAndManyMatchesWalkTheDates) {
  // The temporary tokenizer is gone after this statement, so the plan must hold nothing that
  // refers to it.
  auto plan = build_search_plan(ParsedQuery{.text = {"report"}, .to = {"carl"}}, true, MemoryTokenizer().get());
  ASSERT_TRUE(plan && *plan);
  // True while the MATCH is the statement's only condition, so that the full-text table alone can
  // give the count.
  EXPECT_TRUE((*plan)->match_only);
  EXPECT_EQ((*plan)->match, R"("report"* AND recipients : "carl"*)");
  // INDEXED BY makes SQLite use the date index or refuse the statement. Read backwards, that index
  // gives the rows by falling date and, within a date, by falling nid, because an index entry ends
  // with the row id. The page can then stop after LIMIT rows without a sort.
  EXPECT_EQ(
      (*plan)->walk_page_sql(),
      "SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att FROM docs d INDEXED BY docs_date "
      "WHERE d.nid IN (SELECT rowid FROM fts WHERE fts MATCH ?) ORDER BY d.date DESC, d.nid DESC LIMIT ? OFFSET ?");
  // The switch to the walk lies at 2048 matches: 2047 still go through the join, 2048 walk.
  for (const auto& [total, walks] :
       std::vector<std::pair<std::uint64_t, bool>>{{0, false}, {2047, false}, {2048, true}}) {
    EXPECT_EQ((*plan)->walks_dates(total), walks) << total;
  }
  // A date filter narrows the walk.
  auto dated =
      build_search_plan(ParsedQuery{.text = {"report"}, .before = "2022-01-01"}, true, MemoryTokenizer().get());
  ASSERT_TRUE(dated && *dated);
  EXPECT_EQ((*dated)->walk_page_sql(),
            "SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att FROM docs d INDEXED BY docs_date "
            "WHERE d.nid IN (SELECT rowid FROM fts WHERE fts MATCH ?) AND d.date < ? ORDER BY d.date DESC, d.nid DESC "
            "LIMIT ? OFFSET ?");
  EXPECT_TRUE((*dated)->walks_dates(2048));
  // The date condition is on docs, so the full-text table can no longer count the matches by
  // itself.
  EXPECT_FALSE((*dated)->match_only);
  // Without terms there is nothing to walk beside, and an attachment filter makes it a sort.
  for (const ParsedQuery& query :
       {ParsedQuery{.after = "2022-01-01"}, ParsedQuery{.text = {"report"}, .has_attachment = true}}) {
    auto plan_of = build_search_plan(query, true, MemoryTokenizer().get());
    ASSERT_TRUE(plan_of && *plan_of);
    EXPECT_FALSE((*plan_of)->walks_dates(1'000'000));
  }
}

// The smaller address table has just the sender and recipients columns, so it can serve a query
// only when the terms that are left name nothing else. One text or subject term moves the whole
// expression to fts, and the clauses are never split between the two tables.
TEST(SearchPlan, FromAndToTermsAloneMatchInTheAddressTableAndAnyOtherTermKeepsEveryClauseInTheFullText) {
  struct Case {
    ParsedQuery query;
    const char* table;
    const char* match;
  };
  const std::vector<Case> cases{
      {{.from = {"Sender 7"}}, "address_fts", R"(sender : "Sender 7"*)"},
      {{.from = {"anna"}, .to = {"carl"}}, "address_fts", R"(sender : "anna"* AND recipients : "carl"*)"},
      {{.text = {"report"}, .from = {"anna"}}, "fts", R"("report"* AND sender : "anna"*)"},
      {{.to = {"carl"}, .subject = {"budget"}}, "fts", R"(recipients : "carl"* AND subject : "budget"*)"},
      {{.subject = {"budget"}}, "fts", R"(subject : "budget"*)"},
      // A text term that is dropped leaves the address terms alone.
      {{.text = {"?"}, .to = {"carl"}}, "address_fts", R"(recipients : "carl"*)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.match);
    auto plan = build_search_plan(c.query, true, MemoryTokenizer().get());
    ASSERT_TRUE(plan && *plan);
    // match_table is a C string, so the texts have to be compared and not the pointers.
    EXPECT_STREQ((*plan)->match_table, c.table);
    EXPECT_EQ((*plan)->match, c.match);
    EXPECT_TRUE((*plan)->match_only);
    EXPECT_EQ((*plan)->count_sql(),
              fmt::format("SELECT count(*) FROM docs d JOIN {0} ON {0}.rowid = d.nid WHERE {0} MATCH ?", c.table));
    EXPECT_EQ((*plan)->walk_page_sql(),
              fmt::format("SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att FROM docs d "
                          "INDEXED BY docs_date WHERE d.nid IN (SELECT rowid FROM {0} WHERE {0} MATCH ?) ORDER BY "
                          "d.date DESC, d.nid DESC LIMIT ? OFFSET ?",
                          c.table));
    // The ids come in ascending order whichever table they are read from.
    EXPECT_EQ(match_ids_sql((*plan)->match_table),
              fmt::format("SELECT rowid FROM {0} WHERE {0} MATCH ? ORDER BY rowid", c.table));
  }
}

// A term is broken into lower-case tokens, each with a flag that tells whether it counts as a
// prefix. Only the last one does, as in the quoted phrase with its star: Sender 7 needs "sender"
// whole and something that starts with "7". An empty list means that nothing is required, which is
// the answer for text past ASCII as well as for text without a token.
TEST(SearchPlan, PlainAsciiTermsNeedTheirTokensListedTheLastAsAPrefix) {
  struct Case {
    std::string_view term;
    std::vector<ListedTerm> needed;
  };
  using namespace std::literals;
  const std::vector<Case> cases{
      {"Budget", {{"budget", true}}},
      {"Sender 7", {{"sender", false}, {"7", true}}},
      {"--say \"Hi\"!", {{"say", false}, {"hi", true}}},
      {"carl@example.com", {{"carl", false}, {"example", false}, {"com", true}}},
      {"a\tb\0c"sv, {{"a", false}, {"b", false}, {"c", true}}},
      {"Zürich", {}},
      {"...", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(listed_terms_needed(c.term), c.needed) << c.term;
  // 256 characters are the longest that still give a token to look up; one more and the term asks
  // for nothing.
  EXPECT_EQ(listed_terms_needed(std::string(256, 'a')).size(), 1u);
  EXPECT_TRUE(listed_terms_needed(std::string(257, 'a')).empty());

  // The text, from, to and subject terms in turn, without those the MATCH expression drops.
  ParsedQuery query{.text = {"x", "?"}, .from = {"anna b"}, .to = {"東京"}, .subject = {"budget"}};
  // The "?" is dropped, and the CJK term is kept in the MATCH but adds nothing here because it is
  // not ASCII.
  const std::vector<ListedTerm> listed{{"x", true}, {"anna", false}, {"b", true}, {"budget", true}};
  EXPECT_EQ(listed_terms_of(query, true, MemoryTokenizer().get()), listed);
}

TEST(SearchPlan, FiltersAloneNeedNoJoinAndNoFilterNeedsNoWhere) {
  const MemoryTokenizer tokenizer;
  ParsedQuery attachments;
  attachments.has_attachment = true;
  auto plan = build_search_plan(attachments, true, tokenizer.get());
  ASSERT_TRUE(plan && *plan);
  // The attachment condition is written into the statement as a constant, so it adds no bound
  // value.
  EXPECT_EQ((*plan)->count_sql(), "SELECT count(*) FROM docs d WHERE d.has_att = 1");
  EXPECT_TRUE((*plan)->parameters.empty());

  auto everything = build_search_plan(ParsedQuery{}, true, tokenizer.get());
  ASSERT_TRUE(everything && *everything);
  EXPECT_EQ((*everything)->count_sql(), "SELECT count(*) FROM docs d");

  ParsedQuery two_folders;
  // Several folder terms must all match: each gets its own LIKE, joined by AND and bound in the
  // order given.
  two_folders.folder = {"a", "b"};
  two_folders.before = "2022-01-01";
  auto both = build_search_plan(two_folders, true, tokenizer.get());
  ASSERT_TRUE(both && *both);
  EXPECT_EQ(
      (*both)->count_sql(),
      "SELECT count(*) FROM docs d WHERE d.date < ? AND d.folder_path LIKE ? ESCAPE '\\' AND d.folder_path LIKE ? "
      "ESCAPE '\\'");
  // `before` includes the whole named day. It is turned into the start of the next day, one day
  // being 86400000 milliseconds, and compared with <.
  const std::vector<sqlite::SqlValue> expected{std::int64_t{1640995200000 + 86400000}, std::string("%a%"),
                                               std::string("%b%")};
  EXPECT_EQ((*both)->parameters, expected);
}

// A query whose terms are all dropped must not fall back to its filters, or it would list the
// whole folder. The empty inner value tells this apart from an error and from a query that had no
// terms.
TEST(SearchPlan, TermsThatAreAllDroppedGiveNoPlanWhateverTheFolder) {
  const MemoryTokenizer tokenizer;
  ParsedQuery query;
  query.text = {":"};
  query.subject = {"--"};
  query.folder = {"inbox"};
  auto plan = build_search_plan(query, true, tokenizer.get());
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, std::nullopt);
}

TEST(SearchPlan, DatesAtTheEndsOfTheCalendarStayInRangeAndOthersAreErrors) {
  const MemoryTokenizer tokenizer;
  ParsedQuery query;
  query.after = "0000-01-01";
  query.before = "9999-12-31";
  auto plan = build_search_plan(query, true, tokenizer.get());
  ASSERT_TRUE(plan && *plan);
  // The lower bound is the start of year 0. The upper one is the start of the day after
  // 9999-12-31, which no four-digit year can write but which still fits the 64-bit value.
  const std::vector<sqlite::SqlValue> expected{std::int64_t{-62167219200000}, std::int64_t{253402300800000}};
  EXPECT_EQ((*plan)->parameters, expected);

  // Missing zeros, a sign in place of a digit, a day that February does not have, and no text at
  // all are refused, not corrected.
  for (const char* bad : {"2022-1-1", "+202-01-01", "2022-02-30", ""}) {
    ParsedQuery hand_built;
    hand_built.before = bad;
    auto refused = build_search_plan(hand_built, true, tokenizer.get());
    ASSERT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().find(bad), std::string::npos) << refused.error();
  }
}

// SQLite binds signed 64-bit integers. A plain cast of 2^63 would turn negative, and SQLite takes
// a negative LIMIT as no limit, so larger values must stop at the maximum.
TEST(SearchPlan, OffsetAndLimitBeyondTheSignedRangeAreCappedNotWrapped) {
  const SearchPlan plan{.from_clause = " FROM docs d", .where_clause = {}, .parameters = {}};
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::pair<std::uint64_t, std::int64_t>> cases{
      {0, 0},
      {std::uint64_t{1} << 62, std::int64_t{1} << 62},
      {static_cast<std::uint64_t>(kMax), kMax},
      {static_cast<std::uint64_t>(kMax) + 1, kMax},
      {std::numeric_limits<std::uint64_t>::max(), kMax},
  };
  // The same number serves as offset and limit, so each case checks the cap on both.
  for (const auto& [value, bound] : cases) {
    SCOPED_TRACE(value);
    const std::vector<sqlite::SqlValue> expected{bound, bound};
    EXPECT_EQ(plan.page_parameters(value, value), expected);
  }
}

}  // namespace
}  // namespace service
