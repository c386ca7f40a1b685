// install_id.cpp - the id from an in-memory SQLite database.
#include "usage/install_id.hpp"

#include <array>
#include <memory>
#include <string_view>

#include <sqlite3.h>

namespace service {
namespace {

constexpr std::size_t kHexDigits = 32;
constexpr std::array<std::size_t, 5> kGroups = {8, 4, 4, 4, 12};

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

/// The single text value of the query, or the empty text.
std::string random_hex() {
  sqlite3* raw_db = nullptr;
  const int opened = sqlite3_open_v2(":memory:", &raw_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const std::unique_ptr<sqlite3, CloseDatabase> db(raw_db);  // a failed open still hands out a handle to close
  if (opened != SQLITE_OK) return {};
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT lower(hex(randomblob(16)))", -1, &raw_statement, nullptr) != SQLITE_OK) {
    return {};
  }
  const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(raw_statement);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return {};
  const unsigned char* value = sqlite3_column_text(statement.get(), 0);
  if (value == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(value),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0)));
}

}  // namespace

std::string new_install_id() {
  const std::string hex = random_hex();
  if (hex.size() != kHexDigits) return {};
  std::string id;
  std::size_t offset = 0;
  for (const std::size_t group : kGroups) {
    if (!id.empty()) id.push_back('-');
    id.append(std::string_view(hex).substr(offset, group));
    offset += group;
  }
  return id;
}

}  // namespace service
