// fts_tokenizer.hpp - the full-text index's own tokenizer, asked whether a text holds a token.
//
// Which characters make a token is the tokenizer's business, by tables of its own: a query
// term is only worth matching when that same tokenizer, set up as the index table is, finds a
// token in it. Any rule kept here instead would sooner or later disagree with it.
//
//   auto tokenizer = service::FtsTokenizer::open(connection.handle());
//   tokenizer->finds_token("budget");   // true
//   tokenizer->finds_token("\u24B6");   // false: a symbol to the tokenizer
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace service {

/// The unicode61 tokenizer with the index table's arguments (remove_diacritics 2), created
/// on one connection. It must not outlive that connection; like the connection it serves one
/// caller at a time.
class FtsTokenizer {
 public:
  /// The tokenizer of `connection`'s full-text module. Error: a text saying what is missing.
  [[nodiscard]] static std::expected<FtsTokenizer, std::string> open(sqlite3* connection);

  FtsTokenizer(FtsTokenizer&&) noexcept;
  FtsTokenizer& operator=(FtsTokenizer&&) noexcept;
  FtsTokenizer(const FtsTokenizer&) = delete;
  FtsTokenizer& operator=(const FtsTokenizer&) = delete;
  ~FtsTokenizer();

  /// True when tokenizing `text` as a query gives at least one token. A text the tokenizer
  /// cannot take (too long to pass, or a failure inside it) counts as holding one, so that the
  /// search, not this test, decides what it matches.
  [[nodiscard]] bool finds_token(std::string_view text) const noexcept;

 private:
  struct Instance;
  explicit FtsTokenizer(std::unique_ptr<Instance> instance) noexcept;
  std::unique_ptr<Instance> instance_;
};

}  // namespace service
