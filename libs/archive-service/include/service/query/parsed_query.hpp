// parsed_query.hpp - a search box text, understood: terms by field, a date range and the
// attachment filter.
//
// A parsed query is plain data. Its terms are never pasted into statements: the search binds
// every one of them as a parameter, so nothing a user types can change what a statement does.
//
//   auto parsed = service::parse_search_query("report from:anna after:2022-01-01");
//   if (!parsed) return invalid_query(parsed.error());
//   reply["parsed"] = service::to_json(*parsed);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace service {

/// The query, by field. Every term in the five lists is trimmed of white space and not empty,
/// and the lists keep the order in which their terms were typed.
struct ParsedQuery {
  /// Free words and phrases, and key:value tokens whose key is not a filter.
  std::vector<std::string> text;
  /// Sender terms (from:).
  std::vector<std::string> from;
  /// Recipient terms (to:, cc:, bcc:).
  std::vector<std::string> to;
  /// Subject terms (subject:).
  std::vector<std::string> subject;
  /// Folder terms (in:, folder:).
  std::vector<std::string> folder;
  /// The first day matched, "YYYY-MM-DD", as `parse_query_date` normalises it.
  std::optional<std::string> after;
  /// The last day matched, "YYYY-MM-DD".
  std::optional<std::string> before;
  /// Only items with attachments; the parser only ever sets it to true.
  std::optional<bool> has_attachment;

  /// True when the query asks for nothing: no terms and no filters. The search then answers
  /// with no results without reading the index.
  [[nodiscard]] bool is_empty() const noexcept {
    return text.empty() && from.empty() && to.empty() && subject.empty() && folder.empty() && !after && !before &&
           !has_attachment;
  }

  friend bool operator==(const ParsedQuery&, const ParsedQuery&) = default;
};

/// The query as the page sees it: the keys text, from, to, subject, folder (arrays of strings),
/// after, before (string or null) and hasAttachment (bool or null), always all eight, in this
/// order. Texts from `parse_search_query` are valid UTF-8, so the object always serialises.
[[nodiscard]] nlohmann::ordered_json to_json(const ParsedQuery& query);

}  // namespace service
