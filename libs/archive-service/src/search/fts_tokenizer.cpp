// fts_tokenizer.cpp - the unicode61 tokenizer reached through the full-text module's API.
#include "search/fts_tokenizer.hpp"

#include <sqlite3.h>

#include <array>
#include <climits>

#include "search/index_database.hpp"

namespace service {

// Tells whether a text holds at least one token, using SQLite's own FTS5 tokenizer.
// FtsTokenizer::open gets the module's API from the connection, looks up the tokenizer's methods
// and creates a handle; finds_token then runs that handle over a text with note_token as the
// callback. Methods and handle are kept together because the handle can only be used and deleted
// through them.
struct FtsTokenizer::Instance {
  fts5_tokenizer methods{};
  Fts5Tokenizer* tokenizer = nullptr;

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() {
    // The handle is still null when open gives up before creating it.
    if (tokenizer != nullptr) methods.xDelete(tokenizer);
  }
};

namespace {

// The module hands out its API through a pointer-typed value of this SELECT.
[[nodiscard]] fts5_api* find_fts5_api(sqlite3* connection) {
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  // The fts5() function writes the API pointer through this bound address when the statement is
  // stepped. The step's result can be ignored, since `api` stays null on failure.
  if (sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr) == SQLITE_OK) {
    static_cast<void>(sqlite3_step(statement));
  }
  sqlite3_finalize(statement);
  return api;
}

int note_token(void* found, int /*flags*/, const char* /*token*/, int /*size*/, int /*start*/, int /*end*/) {
  *static_cast<bool*>(found) = true;
  return SQLITE_DONE;  // one token settles it
}

}  // namespace

FtsTokenizer::FtsTokenizer(std::unique_ptr<Instance> instance) noexcept : instance_(std::move(instance)) {}
// Defaulted here, after Instance is defined, because unique_ptr needs the complete type to delete
// it.
FtsTokenizer::FtsTokenizer(FtsTokenizer&&) noexcept = default;
FtsTokenizer& FtsTokenizer::operator=(FtsTokenizer&&) noexcept = default;
FtsTokenizer::~FtsTokenizer() = default;

std::expected<FtsTokenizer, std::string> FtsTokenizer::open(sqlite3* connection) {
  fts5_api* api = find_fts5_api(connection);
  if (api == nullptr || api->iVersion < 2) return std::unexpected(std::string("the full-text module is not available"));
  auto instance = std::make_unique<Instance>();
  void* context = nullptr;
  if (api->xFindTokenizer(api, kFtsTokenizerName, &context, &instance->methods) != SQLITE_OK) {
    return std::unexpected(std::string("the full-text tokenizer is not available"));
  }
  std::array<const char*, kFtsTokenizerArguments.size()> arguments{};
  for (std::size_t i = 0; i < arguments.size(); ++i) arguments[i] = kFtsTokenizerArguments[i];
  if (instance->methods.xCreate(context, arguments.data(), static_cast<int>(arguments.size()), &instance->tokenizer) !=
      SQLITE_OK) {
    // After a failed create the handle must not reach xDelete, so it is cleared before `instance`
    // is destroyed.
    instance->tokenizer = nullptr;
    return std::unexpected(std::string("the full-text tokenizer could not be set up"));
  }
  return FtsTokenizer(std::move(instance));
}

bool FtsTokenizer::finds_token(std::string_view text) const noexcept {
  // Doubt counts as a token: a moved-from object, or a text too long for the int length, answers
  // true.
  if (!instance_ || text.size() > static_cast<std::size_t>(INT_MAX)) return true;
  bool found = false;
  const int result = instance_->methods.xTokenize(instance_->tokenizer, &found, FTS5_TOKENIZE_QUERY, text.data(),
                                                  static_cast<int>(text.size()), note_token);
  // SQLITE_DONE is note_token's early stop coming back, not an error; a real error also answers
  // true.
  return found || (result != SQLITE_OK && result != SQLITE_DONE);
}

}  // namespace service
