// search_plan.hpp - a parsed query as the clauses and parameters of the two search statements.
//
// Every term and date of the query reaches SQL only as a bound parameter; the statement texts
// are assembled from fixed pieces alone. The count statement gives the number of all matches,
// the page statement one page of them, newest first (items without a date last, the higher
// node id first among equal dates).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/fts_tokenizer.hpp"
#include "search/term_list.hpp"
#include "service/query/parsed_query.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace service {

/// The full-text table of every column, and the one of the sender and recipients alone.
inline constexpr const char* kTextTable = "fts";
inline constexpr const char* kAddressTable = "address_fts";

struct SearchPlan {
  /// " FROM docs d", with " JOIN T ON T.rowid = d.nid" for the `match_table` T when there is a
  /// MATCH expression.
  std::string from_clause;
  /// " WHERE " and the conditions joined with " AND ", or empty without conditions.
  std::string where_clause;
  /// One value per "?" of the WHERE clause, in order.
  std::vector<sqlite::SqlValue> parameters;
  /// The MATCH expression (the first parameter when there is one), or empty.
  std::string match;
  /// The table the MATCH expression runs on: `kAddressTable` when every term is a from or to
  /// term, `kTextTable` otherwise. Its column names are those of `fts`.
  const char* match_table = kTextTable;
  /// The conditions with the MATCH as " WHERE d.nid IN (SELECT rowid FROM T WHERE T MATCH ?)",
  /// the others after it as in `where_clause`; empty without a MATCH expression, and with an
  /// attachment or folder filter.
  std::string walk_where_clause;
  /// True when the MATCH expression is the only condition: the full-text table alone then
  /// gives the matches (every one of its rows has its `docs` row), and no count statement runs.
  bool match_only = false;
  /// What the list of terms must hold for the MATCH expression to match anything (see
  /// `listed_terms_needed`), for the terms it can tell about.
  std::vector<ListedTerm> listed_terms;

  /// "SELECT count(*)" with the two clauses.
  [[nodiscard]] std::string count_sql() const;
  /// The page's SELECT with the two clauses, the newest-first order and "LIMIT ? OFFSET ?": the
  /// matches joined to `docs` and sorted.
  [[nodiscard]] std::string page_sql() const;
  /// The same page found by walking the date index from the newest item down and keeping the
  /// matches, which stops at the page's end instead of sorting every match. Needs a MATCH
  /// expression; takes the same parameters as `page_sql`.
  [[nodiscard]] std::string walk_page_sql() const;
  /// Whether `walk_page_sql` is the cheaper way to a page when `total` items match: with many
  /// matches the walk soon finds a page of them, with few the sort is short. Never without a
  /// walk clause.
  [[nodiscard]] bool walks_dates(std::uint64_t total) const noexcept;
  /// The parameters, then `limit` and `offset`, each capped at the largest signed 64-bit value
  /// (a larger one would read as negative: no limit, or no offset at all).
  [[nodiscard]] std::vector<sqlite::SqlValue> page_parameters(std::uint64_t offset, std::uint64_t limit) const;
};

/// The MATCH clauses of `query` joined with " AND ": the quoted text terms, then the from terms
/// on column sender, the to terms on column recipients and the subject terms on column subject.
/// Terms that `quote_fts_term` drops (by `tokenizer`) are left out; empty when every term is.
/// A term whose last token (as `listed_terms_needed` gives it) is one of `whole_words` is an
/// exact phrase, without the asterisk: the term list found no longer term that token begins.
[[nodiscard]] std::string fts_match_expression(const ParsedQuery& query, bool segment_cjk,
                                               const FtsTokenizer& tokenizer,
                                               std::span<const std::string> whole_words = {});

/// What the list of terms must hold for the text, from, to and subject terms of `query` to
/// match, in that order; terms that the MATCH expression leaves out, or that the list cannot
/// tell about, add nothing.
[[nodiscard]] std::vector<ListedTerm> listed_terms_of(const ParsedQuery& query, bool segment_cjk,
                                                      const FtsTokenizer& tokenizer);

/// The LIKE pattern of a folder term: lower-cased, backslash, percent sign and underscore each
/// escaped with a backslash, then put between two percent signs.
[[nodiscard]] std::string folder_like_pattern(std::string_view term);

/// service::build_search_plan
///
/// The plan of `query`, or nothing when it has text, from, to or subject terms but every one of
/// them was dropped (the search then matches nothing). `whole_words` as for
/// `fts_match_expression`. Error: an after or before date not in the YYYY-MM-DD form that the
/// query parser gives (only a hand-built query holds one).
[[nodiscard]] std::expected<std::optional<SearchPlan>, std::string> build_search_plan(
    const ParsedQuery& query, bool segment_cjk, const FtsTokenizer& tokenizer,
    std::span<const std::string> whole_words = {});

}  // namespace service
