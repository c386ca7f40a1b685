// fts_terms.hpp - a search term as a full-text phrase that can never break the MATCH syntax.
//
// Every term of a query becomes one quoted phrase whose last token matches as a prefix, so
// quotes, colons, stars and operators inside a term are only text to the full-text engine.
// Terms that hold nothing the tokenizer would keep are dropped rather than matched.
//
//   service::quote_fts_term("anna", true);       // "anna"*
//   service::quote_fts_term("say \"hi\"", true);  // "say ""hi"""*
//   service::quote_fts_term("--", true);          // nothing
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service {

/// True for the characters that make a term worth matching: an ASCII letter or digit, a
/// character at or above U+00AA with the Unicode property Alphabetic, or a character at or
/// above U+00B2 of the general category Nd, Nl or No.
[[nodiscard]] bool is_fts_alphanumeric(char32_t code_point) noexcept;

/// service::quote_fts_term
///
/// `term` as a prefix phrase: spaced by `space_cjk` when `segment_cjk` is set, every double
/// quote doubled, then put between double quotes and followed by an asterisk. Nothing for an
/// empty term or one without an alphanumeric character (`is_fts_alphanumeric`; bytes that are
/// not UTF-8 count as none). Pure; never fails.
[[nodiscard]] std::optional<std::string> quote_fts_term(std::string_view term, bool segment_cjk);

}  // namespace service
