// search_rows.hpp - reading the results of the two search statements.
//
// Columns are read strictly: a value of another storage class than the one expected is an
// error, never a silent conversion (SQLite would turn a text into 0).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "search/index_store.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace service {

/// The integer in column `index` of the current row, or an error naming the column and what it
/// holds instead.
[[nodiscard]] std::expected<std::int64_t, std::string> read_integer_column(const sqlite::Statement& row, int index);

/// service::count_search_hits
///
/// Binds `parameters` to the count statement, runs it and returns the integer in column 0 of its
/// first row. Error: SQLite's message, or the column error.
[[nodiscard]] std::expected<std::int64_t, std::string> count_search_hits(sqlite::Statement& statement,
                                                                         std::span<const sqlite::SqlValue> parameters);

/// service::map_index_row
///
/// The seven columns of a page row (nid, folder, kind, subject, sender, date, has_att) as an
/// `IndexRow`: node ids as 64-bit integers kept in their low 32 bits, the kind through
/// `item_kind_from_text`, a NULL date as none, has_att true when not 0. Error: the first column
/// that does not hold its type.
[[nodiscard]] std::expected<IndexRow, std::string> map_index_row(const sqlite::Statement& row);

}  // namespace service
