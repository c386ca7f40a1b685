// query_token.cpp - the tokenizer of search box texts.
#include "query/query_token.hpp"

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

// Reads a query one character at a time. Quotes and colons are ASCII, so a byte comparison finds
// them; white space needs the decoded character.
class QueryCursor {
 public:
  explicit QueryCursor(std::string_view query) noexcept : query_(query) {}

  [[nodiscard]] bool at_end() const noexcept { return pos_ >= query_.size(); }
  [[nodiscard]] std::size_t pos() const noexcept { return pos_; }
  [[nodiscard]] char byte() const noexcept { return query_[pos_]; }
  [[nodiscard]] bool at_white_space() const noexcept {
    const text::utf8::Unit c = text::utf8::decode_at(query_, pos_);
    return c.valid && text::is_white_space(c.code_point);
  }
  void advance() noexcept { pos_ += text::utf8::decode_at(query_, pos_).length; }
  void skip_byte() noexcept { ++pos_; }

  // Moves to the next white space (or the end) and returns what lay between.
  [[nodiscard]] std::string_view take_to_white_space() noexcept {
    const std::size_t start = pos_;
    while (!at_end() && !at_white_space()) advance();
    return query_.substr(start, pos_ - start);
  }

  // At an opening quote: returns the text up to the next quote or the end and moves past the
  // closing quote, if any.
  [[nodiscard]] std::string_view take_quoted() noexcept {
    skip_byte();
    const std::size_t start = pos_;
    const std::size_t close = query_.find('"', start);
    if (close == std::string_view::npos) {
      pos_ = query_.size();
      return query_.substr(start);
    }
    pos_ = close + 1;
    return query_.substr(start, close - start);
  }

  [[nodiscard]] std::string_view from(std::size_t start) const noexcept { return query_.substr(start, pos_ - start); }

 private:
  std::string_view query_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<QueryToken> tokenize_search_query(std::string_view query) {
  std::vector<QueryToken> tokens;
  QueryCursor cursor(query);
  while (!cursor.at_end()) {
    if (cursor.at_white_space()) {
      cursor.advance();
      continue;
    }
    if (cursor.byte() == '"') {
      tokens.push_back({std::nullopt, std::string(cursor.take_quoted())});
      continue;
    }

    const std::size_t start = cursor.pos();
    while (!cursor.at_end() && !cursor.at_white_space() && cursor.byte() != '"' && cursor.byte() != ':') {
      cursor.advance();
    }
    if (!cursor.at_end() && cursor.byte() == ':' && cursor.pos() > start) {
      std::string key(cursor.from(start));
      cursor.skip_byte();
      std::string_view value;
      if (!cursor.at_end() && cursor.byte() == '"') {
        value = cursor.take_quoted();
      } else {
        value = cursor.take_to_white_space();
      }
      tokens.push_back({std::move(key), std::string(value)});
      continue;
    }
    // Stopped at a leading colon or at a quote, or ran to white space: one plain word, in which
    // quotes and colons are ordinary characters.
    static_cast<void>(cursor.take_to_white_space());
    tokens.push_back({std::nullopt, std::string(cursor.from(start))});
  }
  return tokens;
}

}  // namespace service
