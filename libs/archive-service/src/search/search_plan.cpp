// search_plan.cpp - MATCH expression, conditions and parameters of a search.
#include "search/search_plan.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "query/query_date.hpp"
#include "search/fts_terms.hpp"
#include "text/lower_case.hpp"

namespace service {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// How the terms of a query become the phrases of its MATCH expression.
struct MatchTerms {
  bool segment_cjk;
  const FtsTokenizer& tokenizer;
  std::span<const std::string> whole_words;
};

[[nodiscard]] std::int64_t capped_int64(std::uint64_t value) noexcept {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > kMax ? kMax : value);
}

// True when the last token of `term` is one of `whole_words`: its phrase needs no prefix.
[[nodiscard]] bool ends_in_whole_word(std::string_view term, std::span<const std::string> whole_words) {
  if (whole_words.empty()) return false;
  const std::vector<ListedTerm> needed = listed_terms_needed(term);
  return !needed.empty() && std::find(whole_words.begin(), whole_words.end(), needed.back().token) != whole_words.end();
}

void append_clauses(std::vector<std::string>& clauses, const std::vector<std::string>& terms, std::string_view column,
                    const MatchTerms& how) {
  for (const std::string& term : terms) {
    std::optional<std::string> quoted = quote_fts_term(term, how.segment_cjk, how.tokenizer);
    if (!quoted) continue;
    // The quoted phrase ends in the asterisk that makes its last token a prefix.
    if (ends_in_whole_word(term, how.whole_words)) quoted->pop_back();
    clauses.push_back(column.empty() ? std::move(*quoted) : fmt::format("{} : {}", column, *quoted));
  }
}

// The MATCH expression of a query, and whether any of its clauses is a text or subject term.
struct MatchClauses {
  std::string expression;
  bool beyond_addresses = false;
};

[[nodiscard]] MatchClauses match_clauses_of(const ParsedQuery& query, bool segment_cjk, const FtsTokenizer& tokenizer,
                                            std::span<const std::string> whole_words) {
  const MatchTerms how{.segment_cjk = segment_cjk, .tokenizer = tokenizer, .whole_words = whole_words};
  std::vector<std::string> clauses;
  append_clauses(clauses, query.text, "", how);
  const std::size_t text_clauses = clauses.size();
  append_clauses(clauses, query.from, "sender", how);
  append_clauses(clauses, query.to, "recipients", how);
  const std::size_t address_clauses = clauses.size() - text_clauses;
  append_clauses(clauses, query.subject, "subject", how);
  return {.expression = fmt::format("{}", fmt::join(clauses, " AND ")),
          .beyond_addresses = clauses.size() > address_clauses};
}

// From this many matches on, a page is found by walking the date index. A walk over matches
// spread evenly stops after about (page end) x (items / matches) entries; the worst one, over
// the whole index when every match is old, costs a few milliseconds at 300,000 items, about
// what joining and sorting a few thousand matches costs.
constexpr std::uint64_t kWalkFromMatches = 2048;

[[nodiscard]] std::string page_select(std::string_view from, std::string_view where) {
  return fmt::format(
      "SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att{}{} ORDER BY d.date DESC, d.nid DESC "
      "LIMIT ? OFFSET ?",
      from, where);
}

[[nodiscard]] std::expected<std::int64_t, std::string> day_start_ms(const std::string& date) {
  const std::optional<std::int64_t> ms = date_to_epoch_ms(date);
  if (!ms) return std::unexpected(query_date_error(date));
  return *ms;
}

}  // namespace

std::string SearchPlan::count_sql() const { return fmt::format("SELECT count(*){}{}", from_clause, where_clause); }

std::string SearchPlan::page_sql() const { return page_select(from_clause, where_clause); }

std::string SearchPlan::walk_page_sql() const {
  // The date index holds (date, nid): walked backwards it gives the page's order itself,
  // undated items last.
  return page_select(" FROM docs d INDEXED BY docs_date", walk_where_clause);
}

bool SearchPlan::walks_dates(std::uint64_t total) const noexcept {
  return !walk_where_clause.empty() && total >= kWalkFromMatches;
}

std::vector<sqlite::SqlValue> SearchPlan::page_parameters(std::uint64_t offset, std::uint64_t limit) const {
  std::vector<sqlite::SqlValue> values = parameters;
  values.emplace_back(capped_int64(limit));
  values.emplace_back(capped_int64(offset));
  return values;
}

std::string fts_match_expression(const ParsedQuery& query, bool segment_cjk, const FtsTokenizer& tokenizer,
                                 std::span<const std::string> whole_words) {
  return match_clauses_of(query, segment_cjk, tokenizer, whole_words).expression;
}

std::vector<ListedTerm> listed_terms_of(const ParsedQuery& query, bool segment_cjk, const FtsTokenizer& tokenizer) {
  std::vector<ListedTerm> listed;
  for (const std::vector<std::string>* terms : {&query.text, &query.from, &query.to, &query.subject}) {
    for (const std::string& term : *terms) {
      // Only the terms that the MATCH expression holds.
      if (!quote_fts_term(term, segment_cjk, tokenizer)) continue;
      std::vector<ListedTerm> needed = listed_terms_needed(term);
      listed.insert(listed.end(), std::make_move_iterator(needed.begin()), std::make_move_iterator(needed.end()));
    }
  }
  return listed;
}

std::string folder_like_pattern(std::string_view term) {
  const std::string lowered = text::full_lower_case(term);
  std::string pattern;
  pattern.reserve(lowered.size() + 2);
  pattern += '%';
  for (const char c : lowered) {
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

std::expected<std::optional<SearchPlan>, std::string> build_search_plan(const ParsedQuery& query, bool segment_cjk,
                                                                        const FtsTokenizer& tokenizer,
                                                                        std::span<const std::string> whole_words) {
  MatchClauses clauses = match_clauses_of(query, segment_cjk, tokenizer, whole_words);
  const bool has_terms = !query.text.empty() || !query.from.empty() || !query.to.empty() || !query.subject.empty();
  // Terms that were all dropped match nothing, whatever the other filters say.
  if (clauses.expression.empty() && has_terms) return std::nullopt;

  SearchPlan plan{.from_clause = " FROM docs d", .where_clause = {}, .parameters = {}, .match = {}};
  plan.match = std::move(clauses.expression);
  // From and to terms alone match in the table of the addresses; with a text or subject term
  // every clause stays in one expression over `fts`.
  plan.match_table = clauses.beyond_addresses ? kTextTable : kAddressTable;
  std::vector<std::string> conditions;
  if (!plan.match.empty()) {
    plan.from_clause += fmt::format(" JOIN {0} ON {0}.rowid = d.nid", plan.match_table);
    conditions.push_back(fmt::format("{} MATCH ?", plan.match_table));
    plan.parameters.emplace_back(plan.match);
  }
  if (query.after) {
    auto start = day_start_ms(*query.after);
    if (!start) return std::unexpected(start.error());
    conditions.push_back("d.date >= ?");
    plan.parameters.emplace_back(*start);
  }
  if (query.before) {
    auto start = day_start_ms(*query.before);
    if (!start) return std::unexpected(start.error());
    // Query dates end with the year 9999, far from overflow; the cap only keeps it so for any
    // instant the date conversion might ever give.
    constexpr std::int64_t kLastDayStart = std::numeric_limits<std::int64_t>::max() - kMsPerDay;
    conditions.push_back("d.date < ?");
    plan.parameters.emplace_back(*start > kLastDayStart ? std::numeric_limits<std::int64_t>::max()
                                                        : *start + kMsPerDay);
  }
  if (query.has_attachment == true) conditions.push_back("d.has_att = 1");
  for (const std::string& folder : query.folder) {
    conditions.push_back("d.folder_path LIKE ? ESCAPE '\\'");
    plan.parameters.emplace_back(folder_like_pattern(folder));
  }
  if (!conditions.empty()) plan.where_clause = fmt::format(" WHERE {}", fmt::join(conditions, " AND "));
  if (!plan.match.empty()) {
    plan.match_only = conditions.size() == 1;
    plan.listed_terms = listed_terms_of(query, segment_cjk, tokenizer);
    // A walk reads only the date index, whose range the date filters narrow; an attachment or
    // folder filter would make it read the row of every entry it passes.
    if (query.has_attachment != true && query.folder.empty()) {
      conditions.front() = fmt::format("d.nid IN (SELECT rowid FROM {0} WHERE {0} MATCH ?)", plan.match_table);
      plan.walk_where_clause = fmt::format(" WHERE {}", fmt::join(conditions, " AND "));
    }
  }
  return plan;
}

}  // namespace service
