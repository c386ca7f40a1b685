// term_list.hpp - ruling a search out by the full-text table's list of terms.
//
// A complete index lists every term of its full-text table in `terms`. A query term of plain
// ASCII splits into tokens exactly as the tokenizer splits it (runs of letters and digits,
// lower-cased), and its phrase can match only when every token but the last is a term and some
// term begins with the last. Each of these is one lookup in the list, where the full-text table
// would first walk the document list of the term before it to find the next one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite_connection.hpp"

namespace service {

/// A term that must be in the list (`prefix` false), or that some listed term must begin with.
struct ListedTerm {
  std::string token;
  bool prefix = false;

  friend bool operator==(const ListedTerm&, const ListedTerm&) = default;
};

/// What the prefix phrase of `term` needs from the list: its tokens, the last one as a prefix.
/// Empty when the list cannot tell: a term with a byte outside ASCII, of more than 256 bytes, or
/// without a letter or digit.
[[nodiscard]] std::vector<ListedTerm> listed_terms_needed(std::string_view term);

/// What the list of a complete index says about the terms a search needs.
struct TermListVerdict {
  /// The list lacks one of them: the search matches nothing.
  bool rules_out = false;
  /// The prefix tokens that no listed term but the token itself begins with, once each.
  std::vector<std::string> whole_words;
};

/// service::consult_term_list
///
/// Looks up each of `needed` in the list until one is missing. Neither rules out nor names a
/// whole word when the index has no list (yet) or a lookup fails: the search itself decides.
[[nodiscard]] TermListVerdict consult_term_list(sqlite::Connection& connection, const std::vector<ListedTerm>& needed);

}  // namespace service
