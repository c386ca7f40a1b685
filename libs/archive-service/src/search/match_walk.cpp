// match_walk.cpp - the match ids in one pass, the date walk beside them, the page's rows.
#include "search/match_walk.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "search/search_rows.hpp"

namespace service {
namespace {

// The node ids of the page: the walk's entries that are matches, past the first `offset` of them.
[[nodiscard]] std::expected<std::vector<std::int64_t>, std::string> page_nids(sqlite::Connection& connection,
                                                                              std::span<const std::int64_t> ids,
                                                                              std::uint64_t offset,
                                                                              std::uint64_t limit) {
  std::vector<std::int64_t> nids;
  auto walk = connection.prepare(kDateWalkSql);
  if (!walk) return std::unexpected(walk.error());
  std::uint64_t skipped = 0;
  while (nids.size() < limit) {
    auto stepped = walk->step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped == sqlite::Step::Done) break;
    auto nid = read_integer_column(*walk, 0);
    if (!nid) return std::unexpected(nid.error());
    if (!std::binary_search(ids.begin(), ids.end(), *nid)) continue;
    if (skipped < offset) {
      ++skipped;
      continue;
    }
    nids.push_back(*nid);
  }
  return nids;
}

}  // namespace

std::string match_ids_sql(std::string_view table) {
  return fmt::format("SELECT rowid FROM {0} WHERE {0} MATCH ? ORDER BY rowid", table);
}

std::expected<std::vector<std::int64_t>, std::string> read_match_ids(sqlite::Connection& connection,
                                                                     std::string_view table, const std::string& match) {
  auto select = connection.prepare(match_ids_sql(table));
  if (!select) return std::unexpected(select.error());
  if (auto bound = select->bind_text(1, match); !bound) return std::unexpected(bound.error());
  std::vector<std::int64_t> ids;
  while (true) {
    auto stepped = select->step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped == sqlite::Step::Done) break;
    auto id = read_integer_column(*select, 0);
    if (!id) return std::unexpected(id.error());
    ids.push_back(*id);
  }
  // The binary searches of the walk need the order, whatever the table's own.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  return ids;
}

std::expected<std::vector<IndexRow>, std::string> walk_dates_for_page(sqlite::Connection& connection,
                                                                      std::span<const std::int64_t> ids,
                                                                      std::uint64_t offset, std::uint64_t limit) {
  auto nids = page_nids(connection, ids, offset, limit);
  if (!nids) return std::unexpected(nids.error());
  std::vector<IndexRow> rows;
  if (nids->empty()) return rows;
  auto select = connection.prepare(kRowByNidSql);
  if (!select) return std::unexpected(select.error());
  rows.reserve(nids->size());
  for (const std::int64_t nid : *nids) {
    select->reset();
    if (auto bound = select->bind_int64(1, nid); !bound) return std::unexpected(bound.error());
    auto stepped = select->step();
    if (!stepped) return std::unexpected(stepped.error());
    // Rows are never deleted, and the walk has just read this one's entry; a row missing all
    // the same is left out, as a join would leave it.
    if (*stepped == sqlite::Step::Done) continue;
    auto row = map_index_row(*select);
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace service
