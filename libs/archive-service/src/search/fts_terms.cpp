// fts_terms.cpp - quoting query terms as prefix phrases of the full-text MATCH syntax.
#include "search/fts_terms.hpp"

#include <algorithm>

#include "document/space_cjk.hpp"

namespace service {

// Returns nothing for a term without tokens, testing it before any spacing; otherwise wraps the
// text as a quoted prefix phrase.
std::optional<std::string> quote_fts_term(std::string_view term, bool segment_cjk, const FtsTokenizer& tokenizer) {
  if (term.empty() || !tokenizer.finds_token(term)) return std::nullopt;
  const SpacedText spaced = segment_cjk ? space_cjk(term) : SpacedText::borrowed(term);
  const std::string_view body = spaced.text();
  std::string quoted;
  // Room for the outer quotes and the asterisk: say "hi" has 8 bytes and 2 quotes, so 8 + 2 + 3 =
  // 13.
  quoted.reserve(body.size() + static_cast<std::size_t>(std::count(body.begin(), body.end(), '"')) + 3);
  quoted += '"';
  for (const char c : body) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += "\"*";
  return quoted;
}

}  // namespace service
