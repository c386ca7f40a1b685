// search_query.hpp - the parser of the search box: from typed text to a `ParsedQuery`.
//
// Free words and "quoted phrases" are searched everywhere; from:, to:, cc:, bcc: and subject:
// search one field; in: and folder: filter by folder; after: and before: take YYYY-MM-DD dates
// (both days included); has:attachment keeps items with attachments. Keys ignore case, values
// keep theirs. Only a bad date or a bad has: value is an error; anything else parses, unknown
// keys becoming free text. Parsing is pure and reads no index.
//
//   auto parsed = service::parse_search_query(R"(FROM:Anna "big deal" after:2022-01-01)");
//   // parsed->from == {"Anna"}, parsed->text == {"big deal"}, parsed->after == "2022-01-01"
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "service/query/parsed_query.hpp"

namespace service {

/// service::parse_search_query
///
/// Tokenizes `query` (`tokenize_search_query`) and sorts the tokens into a `ParsedQuery`, or
/// returns the first error as a text to show the user (the message of an INVALID_QUERY error):
/// the date error of `parse_query_date` for after: or before:, the has error for a has: value
/// other than attachment or attachments, or the size error once the terms of the five lists and
/// the after:, before: and has: tokens read so far are more than `kMaxQueryParts`. An empty
/// query, or one of white space only, gives an empty `ParsedQuery`. A NUL byte counts as a
/// space, so it separates tokens and never reaches a term. Input bytes that are not UTF-8 are
/// read as U+FFFD, so every text of the result is valid UTF-8.
[[nodiscard]] std::expected<ParsedQuery, std::string> parse_search_query(std::string_view query);

/// The most terms and filters one query may hold: far more than anyone types, and far fewer
/// than the depth at which the index's statements would fail.
inline constexpr std::size_t kMaxQueryParts = 256;

/// The size error shown to the user for a query of more than `kMaxQueryParts` terms and filters.
[[nodiscard]] std::string query_size_error();

/// Trims `value` of query white space at both ends and appends it to `list` unless it is then
/// empty.
void push_query_term(std::vector<std::string>& list, std::string_view value);

/// The has error shown to the user for the value typed after has:.
[[nodiscard]] std::string query_has_error(std::string_view value);

}  // namespace service
