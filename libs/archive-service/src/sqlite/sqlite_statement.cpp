// sqlite_statement.cpp - the prepared statement over SQLite's C interface.
#include "sqlite/sqlite_statement.hpp"

#include <sqlite3.h>

#include <utility>

namespace service::sqlite {

std::string_view column_type_name(ColumnType type) noexcept {
  switch (type) {
    case ColumnType::Integer:
      return "integer";
    case ColumnType::Float:
      return "real";
    case ColumnType::Text:
      return "text";
    case ColumnType::Blob:
      return "blob";
    case ColumnType::Null:
      return "null";
  }
  return "null";
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(handle_); }

std::expected<void, std::string> Statement::check_bind(int code) const {
  if (code == SQLITE_OK) return {};
  // Some bind failures (a text too long, for one) record no message on the connection, so the
  // code's own text is the reliable one.
  return std::unexpected(std::string(sqlite3_errstr(code)));
}

std::expected<void, std::string> Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(handle_, index, value));
}

std::expected<void, std::string> Statement::bind_text(int index, std::string_view value) {
  // A null pointer would bind NULL, so an empty text points at a literal instead.
  const char* data = value.empty() ? "" : value.data();
  return check_bind(sqlite3_bind_text64(handle_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

std::expected<void, std::string> Statement::bind_null(int index) {
  return check_bind(sqlite3_bind_null(handle_, index));
}

std::expected<void, std::string> Statement::bind_all(std::span<const SqlValue> values) {
  int index = 0;
  for (const SqlValue& value : values) {
    ++index;
    auto bound = std::holds_alternative<std::int64_t>(value) ? bind_int64(index, std::get<std::int64_t>(value))
                                                             : bind_text(index, std::get<std::string>(value));
    if (!bound) return bound;
  }
  return {};
}

std::expected<Step, std::string> Statement::step() {
  switch (sqlite3_step(handle_)) {
    case SQLITE_ROW:
      return Step::Row;
    case SQLITE_DONE:
      return Step::Done;
    default:
      return std::unexpected(last_error());
  }
}

std::expected<void, std::string> Statement::run() {
  while (true) {
    auto stepped = step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped == Step::Done) return {};
  }
}

void Statement::reset() noexcept { sqlite3_reset(handle_); }

void Statement::clear_bindings() noexcept { sqlite3_clear_bindings(handle_); }

int Statement::column_count() const noexcept { return sqlite3_column_count(handle_); }

ColumnType Statement::column_type(int index) const noexcept {
  switch (sqlite3_column_type(handle_, index)) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Float;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Null;
  }
}

std::int64_t Statement::column_int64(int index) const noexcept { return sqlite3_column_int64(handle_, index); }

std::string_view Statement::column_name(int index) const noexcept {
  const char* name = sqlite3_column_name(handle_, index);
  return name == nullptr ? std::string_view() : std::string_view(name);
}

std::string_view Statement::column_text(int index) const noexcept {
  const unsigned char* text = sqlite3_column_text(handle_, index);
  const int bytes = sqlite3_column_bytes(handle_, index);
  if (text == nullptr || bytes <= 0) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)};
}

std::string Statement::last_error() const {
  sqlite3* connection = sqlite3_db_handle(handle_);
  return connection == nullptr ? std::string(sqlite3_errstr(SQLITE_MISUSE)) : std::string(sqlite3_errmsg(connection));
}

}  // namespace service::sqlite
