// sqlite_statement.hpp - one prepared SQLite statement: positional binds, steps, column reads.
//
// The statement owns its `sqlite3_stmt` and finalises it when it goes. Every call that can fail
// returns SQLite's own message for the failure as the error text.
//
//   auto statement = connection.prepare("SELECT nid FROM docs WHERE date >= ?");
//   if (!statement) return std::unexpected(statement.error());
//   if (auto bound = statement->bind_int64(1, since); !bound) return std::unexpected(bound.error());
//   while (true) {
//     auto step = statement->step();
//     if (!step) return std::unexpected(step.error());
//     if (*step == service::sqlite::Step::Done) break;
//     nids.push_back(statement->column_int64(0));
//   }
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

struct sqlite3_stmt;

namespace service::sqlite {

/// A value bound to a positional parameter.
using SqlValue = std::variant<std::int64_t, std::string>;

/// What one step of a statement found.
enum class Step { Row, Done };

/// The storage class of a column value in the current row.
enum class ColumnType { Integer, Float, Text, Blob, Null };

/// The name of a storage class, for error texts ("integer", "text", ...).
[[nodiscard]] std::string_view column_type_name(ColumnType type) noexcept;

class Statement {
 public:
  /// Takes ownership of `handle` (which may be null: an empty statement that does nothing).
  explicit Statement(sqlite3_stmt* handle) noexcept : handle_(handle) {}
  Statement(Statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1. Texts are copied by SQLite, so they need not outlive the call.
  [[nodiscard]] std::expected<void, std::string> bind_int64(int index, std::int64_t value);
  [[nodiscard]] std::expected<void, std::string> bind_text(int index, std::string_view value);
  [[nodiscard]] std::expected<void, std::string> bind_null(int index);
  /// Binds `values` to the parameters 1, 2, ... in order; stops at the first error.
  [[nodiscard]] std::expected<void, std::string> bind_all(std::span<const SqlValue> values);

  /// Runs the statement to its next row, or to its end.
  [[nodiscard]] std::expected<Step, std::string> step();
  /// Runs the statement to its end, ignoring any rows.
  [[nodiscard]] std::expected<void, std::string> run();
  /// Makes the statement ready to run again; bindings are kept.
  void reset() noexcept;
  /// Sets every parameter back to NULL.
  void clear_bindings() noexcept;

  // Columns of the current row (after a step gave `Step::Row`), numbered from 0. SQLite converts
  // between storage classes as it does in SQL; check `column_type` first for strict reads.
  [[nodiscard]] int column_count() const noexcept;
  [[nodiscard]] ColumnType column_type(int index) const noexcept;
  [[nodiscard]] std::int64_t column_int64(int index) const noexcept;
  /// The column's name as the statement gives it; empty when unknown.
  [[nodiscard]] std::string_view column_name(int index) const noexcept;
  /// The column's text; valid until the next step, reset or conversion of that column.
  [[nodiscard]] std::string_view column_text(int index) const noexcept;

  /// The message of the latest failure on the statement's connection.
  [[nodiscard]] std::string last_error() const;
  [[nodiscard]] sqlite3_stmt* handle() const noexcept { return handle_; }

 private:
  [[nodiscard]] std::expected<void, std::string> check_bind(int code) const;

  sqlite3_stmt* handle_ = nullptr;
};

}  // namespace service::sqlite
