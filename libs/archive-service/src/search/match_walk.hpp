// match_walk.hpp - the total and the page of a search whose only condition is its MATCH
// expression, from one pass over the full-text table.
//
// The row ids of every match are read once, in order: their number is the total, and a walk of
// the date index from the newest item down keeps the entries among them until the page is full,
// then reads the rows of those alone. No count statement beside it, no sort of every match and
// no temporary table of them.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/index_store.hpp"
#include "sqlite/sqlite_connection.hpp"

namespace service {

/// The row ids of the matches in full-text table `table` (one of the plan's fixed names), in
/// ascending order; FTS5 gives that order by itself.
[[nodiscard]] std::string match_ids_sql(std::string_view table);
/// Every item's node id, newest first, undated last, the higher node id first on a tie: the date
/// index walked backwards, without reading a row.
inline constexpr const char* kDateWalkSql = "SELECT nid FROM docs INDEXED BY docs_date ORDER BY date DESC, nid DESC";
/// One result row by its node id.
inline constexpr const char* kRowByNidSql =
    "SELECT d.nid, d.folder, d.kind, d.subject, d.sender, d.date, d.has_att FROM docs d WHERE d.nid = ?";

/// service::read_match_ids
///
/// The row ids that `match` matches in `table`, ascending (one per match, as a count of them
/// gives). Error: SQLite's message, or the column error.
[[nodiscard]] std::expected<std::vector<std::int64_t>, std::string> read_match_ids(sqlite::Connection& connection,
                                                                                   std::string_view table,
                                                                                   const std::string& match);

/// service::walk_dates_for_page
///
/// The rows of the items among `ids` (ascending) from `offset` on in the search order, at most
/// `limit`. The walk ends at the page's last row, or at the index's end. Error: SQLite's
/// message or a column error; no partial page.
[[nodiscard]] std::expected<std::vector<IndexRow>, std::string> walk_dates_for_page(sqlite::Connection& connection,
                                                                                    std::span<const std::int64_t> ids,
                                                                                    std::uint64_t offset,
                                                                                    std::uint64_t limit);

}  // namespace service
