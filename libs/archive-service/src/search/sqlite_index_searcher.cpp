// sqlite_index_searcher.cpp - the total and the page statements of one search.
#include "search/sqlite_index_searcher.hpp"

#include "search/match_walk.hpp"
#include "search/search_plan.hpp"
#include "search/search_rows.hpp"

namespace service {
namespace {

// The page as the plan's sort gives it.
[[nodiscard]] std::expected<std::vector<IndexRow>, std::string> sorted_page(sqlite::Connection& connection,
                                                                            const std::string& sql,
                                                                            const SearchPlan& plan,
                                                                            std::uint64_t offset, std::uint64_t limit) {
  auto rows = connection.prepare(sql);
  if (!rows) return std::unexpected(rows.error());
  const std::vector<sqlite::SqlValue> values = plan.page_parameters(offset, limit);
  if (auto bound = rows->bind_all(values); !bound) return std::unexpected(bound.error());
  std::vector<IndexRow> page;
  while (true) {
    auto stepped = rows->step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped == sqlite::Step::Done) break;
    auto row = map_index_row(*rows);
    if (!row) return std::unexpected(row.error());
    page.push_back(std::move(*row));
  }
  return page;
}

// A search whose only condition is its MATCH expression: the total from the full-text table's
// matches alone, and the page by walking the dates beside them when there are many.
[[nodiscard]] std::expected<IndexPage, std::string> search_matches_alone(sqlite::Connection& connection,
                                                                         const SearchPlan& plan, std::uint64_t offset,
                                                                         std::uint64_t limit) {
  auto ids = read_match_ids(connection, plan.match_table, plan.match);
  if (!ids) return std::unexpected(ids.error());
  IndexPage page;
  page.total = ids->size();
  if (offset >= page.total) return page;
  auto rows = plan.walks_dates(page.total) ? walk_dates_for_page(connection, *ids, offset, limit)
                                           : sorted_page(connection, plan.page_sql(), plan, offset, limit);
  if (!rows) return std::unexpected(rows.error());
  page.rows = std::move(*rows);
  return page;
}

}  // namespace

std::expected<IndexPage, std::string> SqliteIndexSearcher::search(const ParsedQuery& query, std::uint64_t offset,
                                                                  std::uint64_t limit) {
  auto planned = build_search_plan(query, segment_cjk_, tokenizer_);
  if (!planned) return std::unexpected(planned.error());
  if (!*planned) return IndexPage{};
  const TermListVerdict verdict = consult_term_list(connection_, (*planned)->listed_terms);
  if (verdict.rules_out) return IndexPage{};
  // Terms whose prefix begins no other listed term are matched as the exact phrases they are.
  if (!verdict.whole_words.empty()) {
    planned = build_search_plan(query, segment_cjk_, tokenizer_, verdict.whole_words);
    if (!planned) return std::unexpected(planned.error());
    if (!*planned) return IndexPage{};
  }
  const SearchPlan& plan = **planned;
  if (plan.match_only) return search_matches_alone(connection_, plan, offset, limit);

  IndexPage page;
  {
    auto count = connection_.prepare(plan.count_sql());
    if (!count) return std::unexpected(count.error());
    auto total = count_search_hits(*count, plan.parameters);
    if (!total) return std::unexpected(total.error());
    page.total = *total < 0 ? 0 : static_cast<std::uint64_t>(*total);
  }  // finalised before the page statement runs
  // Nothing to read past the last match (a word that matches nothing costs one statement).
  if (offset >= page.total) return page;
  auto rows = sorted_page(connection_, plan.walks_dates(page.total) ? plan.walk_page_sql() : plan.page_sql(), plan,
                          offset, limit);
  if (!rows) return std::unexpected(rows.error());
  page.rows = std::move(*rows);
  return page;
}

}  // namespace service
