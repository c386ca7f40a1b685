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
#include <string>
#include <string_view>
#include <vector>

#include "service/query/parsed_query.hpp"
#include "service/search/fts_tokenizer.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace service {

struct SearchPlan {
  /// " FROM docs d", with " JOIN fts ON fts.rowid = d.nid" when there is a MATCH expression.
  std::string from_clause;
  /// " WHERE " and the conditions joined with " AND ", or empty without conditions.
  std::string where_clause;
  /// One value per "?" of the WHERE clause, in order.
  std::vector<sqlite::SqlValue> parameters;

  /// "SELECT count(*)" with the two clauses.
  [[nodiscard]] std::string count_sql() const;
  /// The page's SELECT with the two clauses, the newest-first order and "LIMIT ? OFFSET ?".
  [[nodiscard]] std::string page_sql() const;
  /// The parameters, then `limit` and `offset`, each capped at the largest signed 64-bit value
  /// (a larger one would read as negative: no limit, or no offset at all).
  [[nodiscard]] std::vector<sqlite::SqlValue> page_parameters(std::uint64_t offset, std::uint64_t limit) const;
};

/// The MATCH clauses of `query` joined with " AND ": the quoted text terms, then the from terms
/// on column sender, the to terms on column recipients and the subject terms on column subject.
/// Terms that `quote_fts_term` drops (by `tokenizer`) are left out; empty when every term is.
[[nodiscard]] std::string fts_match_expression(const ParsedQuery& query, bool segment_cjk,
                                               const FtsTokenizer& tokenizer);

/// The LIKE pattern of a folder term: lower-cased, backslash, percent sign and underscore each
/// escaped with a backslash, then put between two percent signs.
[[nodiscard]] std::string folder_like_pattern(std::string_view term);

/// service::build_search_plan
///
/// The plan of `query`, or nothing when it has text, from, to or subject terms but every one of
/// them was dropped (the search then matches nothing). Error: an after or before date not in
/// the YYYY-MM-DD form that the query parser gives (only a hand-built query holds one).
[[nodiscard]] std::expected<std::optional<SearchPlan>, std::string> build_search_plan(const ParsedQuery& query,
                                                                                      bool segment_cjk,
                                                                                      const FtsTokenizer& tokenizer);

}  // namespace service
