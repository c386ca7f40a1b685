// fts_terms.hpp - a search term as a full-text phrase that can never break the MATCH syntax.
//
// Every term of a query becomes one quoted phrase whose last token matches as a prefix, so
// quotes, colons, stars and operators inside a term are only text to the full-text engine.
// Terms that hold nothing the tokenizer would keep are dropped rather than matched.
//
//   service::quote_fts_term("anna", true, tokenizer);       // "anna"*
//   service::quote_fts_term("say \"hi\"", true, tokenizer);  // "say ""hi"""*
//   service::quote_fts_term("--", true, tokenizer);          // nothing
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "search/fts_tokenizer.hpp"

namespace service {

/// service::quote_fts_term
///
/// `term` as a prefix phrase: spaced by `space_cjk` when `segment_cjk` is set, every double
/// quote doubled, then put between double quotes and followed by an asterisk. Nothing for an
/// empty term or one in which `tokenizer`, the index's own, finds no token (punctuation,
/// symbols and white space alone; bytes that are not UTF-8). Never fails.
[[nodiscard]] std::optional<std::string> quote_fts_term(std::string_view term, bool segment_cjk,
                                                        const FtsTokenizer& tokenizer);

}  // namespace service
