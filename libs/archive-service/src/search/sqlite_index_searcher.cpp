// sqlite_index_searcher.cpp - the count and the page statement of one search.
#include "search/sqlite_index_searcher.hpp"

#include "search/search_plan.hpp"
#include "search/search_rows.hpp"

namespace service {

std::expected<IndexPage, std::string> SqliteIndexSearcher::search(const ParsedQuery& query, std::uint64_t offset,
                                                                  std::uint64_t limit) {
  auto planned = build_search_plan(query, segment_cjk_, tokenizer_);
  if (!planned) return std::unexpected(planned.error());
  if (!*planned) return IndexPage{};
  const SearchPlan& plan = **planned;
  if (term_list_rules_out(connection_, plan.listed_terms)) return IndexPage{};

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

  auto rows = connection_.prepare(plan.walks_dates(page.total) ? plan.walk_page_sql() : plan.page_sql());
  if (!rows) return std::unexpected(rows.error());
  const std::vector<sqlite::SqlValue> values = plan.page_parameters(offset, limit);
  if (auto bound = rows->bind_all(values); !bound) return std::unexpected(bound.error());
  while (true) {
    auto stepped = rows->step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped == sqlite::Step::Done) break;
    auto row = map_index_row(*rows);
    if (!row) return std::unexpected(row.error());
    page.rows.push_back(std::move(*row));
  }
  return page;
}

}  // namespace service
