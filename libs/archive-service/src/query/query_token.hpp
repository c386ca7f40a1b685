// query_token.hpp - the tokens of a search box text: words, phrases and key:value filters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "text/white_space.hpp"

namespace service {

/// One token of a query.
struct QueryToken {
  /// What stood before the colon of a key:value token, as typed; absent for words and phrases.
  std::optional<std::string> key;
  /// The word, the phrase or the value, without the surrounding double quotes.
  std::string value;

  friend bool operator==(const QueryToken&, const QueryToken&) = default;
};

/// service::tokenize_search_query
///
/// Cuts `query` (UTF-8) into tokens. White space (`text::is_white_space`) separates tokens. A
/// double quote opens a phrase that runs to the next double quote or the end. Any other
/// character starts a word up to the next white space; a colon in it that is not its first
/// character, before any double quote, makes it key:value, whose value is quoted (up to the next
/// double quote) when a double quote follows the colon at once, else runs to the next white
/// space. Never fails; at most one token per byte of input. Bytes that are not UTF-8 are treated
/// as ordinary characters.
[[nodiscard]] std::vector<QueryToken> tokenize_search_query(std::string_view query);

}  // namespace service
