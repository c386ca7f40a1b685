// search_rows.cpp - strict column reads of the count and page rows.
#include "search/search_rows.hpp"

#include <fmt/format.h>

#include "search/kind_text.hpp"

namespace service {
namespace {

// Turns the current row of a SQLite statement into typed values. Each column reader compares the
// storage class before fetching, and a mismatch becomes a message built in one place. The row
// mapper and the hit counter rest on these readers and hand back the first error, so a half-filled
// row never gets out. The counter binds and steps its statement itself; the others need one
// already standing on a row.
[[nodiscard]] std::string column_error(const sqlite::Statement& row, int index, sqlite::ColumnType expected) {
  return fmt::format("column {} ({}) holds {} where {} was expected", index, row.column_name(index),
                     sqlite::column_type_name(row.column_type(index)), sqlite::column_type_name(expected));
}

[[nodiscard]] std::expected<std::string, std::string> read_text_column(const sqlite::Statement& row, int index) {
  if (row.column_type(index) != sqlite::ColumnType::Text) {
    return std::unexpected(column_error(row, index, sqlite::ColumnType::Text));
  }
  // The copy outlives the row, whose text buffer SQLite may release at the next step or reset.
  return std::string(row.column_text(index));
}

[[nodiscard]] std::expected<std::optional<std::int64_t>, std::string> read_optional_integer_column(
    const sqlite::Statement& row, int index) {
  // NULL is tested first because the strict reader would report it as an error; a stored 0 stays a
  // value.
  if (row.column_type(index) == sqlite::ColumnType::Null) return std::nullopt;
  return read_integer_column(row, index);
}

}  // namespace

std::expected<std::int64_t, std::string> read_integer_column(const sqlite::Statement& row, int index) {
  if (row.column_type(index) != sqlite::ColumnType::Integer) {
    return std::unexpected(column_error(row, index, sqlite::ColumnType::Integer));
  }
  return row.column_int64(index);
}

std::expected<std::int64_t, std::string> count_search_hits(sqlite::Statement& statement,
                                                           std::span<const sqlite::SqlValue> parameters) {
  if (auto bound = statement.bind_all(parameters); !bound) return std::unexpected(bound.error());
  auto stepped = statement.step();
  if (!stepped) return std::unexpected(stepped.error());
  // A plain count(*) gives one row holding 0 when nothing matches, so ending without a row is an
  // error, not zero hits.
  if (*stepped == sqlite::Step::Done) return std::unexpected(std::string("the count statement returned no row"));
  return read_integer_column(statement, 0);
}

std::expected<IndexRow, std::string> map_index_row(const sqlite::Statement& row) {
  IndexRow mapped;
  // The indexes follow the column order of the page SELECT and of kRowByNidSql; swapping two text
  // columns there would pass the type checks unnoticed.
  auto nid = read_integer_column(row, 0);
  if (!nid) return std::unexpected(nid.error());
  mapped.nid = static_cast<std::uint32_t>(*nid);
  auto folder = read_integer_column(row, 1);
  if (!folder) return std::unexpected(folder.error());
  mapped.folder = static_cast<std::uint32_t>(*folder);
  auto kind = read_text_column(row, 2);
  if (!kind) return std::unexpected(kind.error());
  mapped.kind = item_kind_from_text(*kind);
  auto subject = read_text_column(row, 3);
  if (!subject) return std::unexpected(subject.error());
  mapped.subject = std::move(*subject);
  auto sender = read_text_column(row, 4);
  if (!sender) return std::unexpected(sender.error());
  mapped.sender = std::move(*sender);
  auto date = read_optional_integer_column(row, 5);
  if (!date) return std::unexpected(date.error());
  mapped.date = *date;
  auto has_att = read_integer_column(row, 6);
  if (!has_att) return std::unexpected(has_att.error());
  mapped.has_att = *has_att != 0;
  return mapped;
}

}  // namespace service
