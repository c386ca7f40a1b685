// search_query.cpp - sorting query tokens into fields and filters.
#include "query/search_query.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "query/query_date.hpp"
#include "query/query_token.hpp"
#include "text/encoding.hpp"
#include "text/lower_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const text::utf8::Unit c = text::utf8::decode_at(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

// Applies one token, counting in `filters` the after:, before: and has: tokens; returns the
// error text that ends parsing, if any.
[[nodiscard]] std::optional<std::string> apply_token(ParsedQuery& parsed, std::size_t& filters,
                                                     const QueryToken& token) {
  if (!token.key) {
    push_query_term(parsed.text, token.value);
    return std::nullopt;
  }
  const std::string key = text::full_lower_case(*token.key);
  if (key == "from") {
    push_query_term(parsed.from, token.value);
  } else if (key == "to" || key == "cc" || key == "bcc") {
    push_query_term(parsed.to, token.value);
  } else if (key == "subject") {
    push_query_term(parsed.subject, token.value);
  } else if (key == "in" || key == "folder") {
    push_query_term(parsed.folder, token.value);
  } else if (key == "after" || key == "before") {
    std::expected<std::string, std::string> date = parse_query_date(text::trim_white_space(token.value));
    if (!date) return std::move(date.error());
    (key == "after" ? parsed.after : parsed.before) = std::move(*date);
    ++filters;
  } else if (key == "has") {
    const std::string wanted = text::full_lower_case(text::trim_white_space(token.value));
    if (wanted != "attachment" && wanted != "attachments") return query_has_error(token.value);
    parsed.has_attachment = true;
    ++filters;
  } else {
    push_query_term(parsed.text, fmt::format("{}:{}", *token.key, token.value));
  }
  return std::nullopt;
}

[[nodiscard]] std::size_t held_terms(const ParsedQuery& parsed) noexcept {
  return parsed.text.size() + parsed.from.size() + parsed.to.size() + parsed.subject.size() + parsed.folder.size();
}

}  // namespace

void push_query_term(std::vector<std::string>& list, std::string_view value) {
  const std::string_view trimmed = text::trim_white_space(value);
  if (!trimmed.empty()) list.emplace_back(trimmed);
}

std::string query_has_error(std::string_view value) {
  return fmt::format("\u201Chas:{}\u201D is not understood. Use has:attachment to find items with attachments.", value);
}

std::string query_size_error() {
  return fmt::format("The search has more than {} words and filters. Use {} or fewer.", kMaxQueryParts, kMaxQueryParts);
}

std::expected<ParsedQuery, std::string> parse_search_query(std::string_view query) {
  // The page sends UTF-8; anything else is repaired here so that no later step (the JSON reply
  // above all) meets a broken sequence.
  std::string repaired;
  if (!is_valid_utf8(query)) {
    repaired = text::decode(query, text::Encoding::Utf8).text;
    query = repaired;
  }
  // A NUL is a space to the search box: the full-text engine would stop reading a phrase at
  // it. It is one byte in UTF-8, never part of another character.
  std::string spaced;
  if (query.find('\0') != std::string_view::npos) {
    spaced = std::string(query);
    std::replace(spaced.begin(), spaced.end(), '\0', ' ');
    query = spaced;
  }
  ParsedQuery parsed;
  std::size_t filters = 0;
  for (const QueryToken& token : tokenize_search_query(query)) {
    if (std::optional<std::string> error = apply_token(parsed, filters, token))
      return std::unexpected(std::move(*error));
    if (held_terms(parsed) + filters > kMaxQueryParts) return std::unexpected(query_size_error());
  }
  return parsed;
}

}  // namespace service
