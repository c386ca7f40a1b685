// mailto_attachment.cpp - the fields of a mailto: link's query, one by one.
#include "links/mailto_attachment.hpp"

#include "archive/mime/content_id.hpp"
#include "text/ascii_case.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

// The link's fields, after the first "?" of a mailto: link; nothing for any other link.
[[nodiscard]] std::optional<std::string_view> mailto_query(std::string_view link) noexcept {
  if (!text::starts_with_ascii_case_insensitive(text::trim_white_space(link), "mailto:")) return std::nullopt;
  const std::size_t question = link.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  return link.substr(question + 1);
}

[[nodiscard]] bool names_attachment(std::string_view field) {
  std::string name;
  for (const char c : field.substr(0, field.find('='))) {
    if (c != '\t' && c != '\n' && c != '\r') name.push_back(c);
  }
  name = archive::percent_decode(name);
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  return text::equals_ascii_case_insensitive(trimmed, "attach") ||
         text::equals_ascii_case_insensitive(trimmed, "attachment");
}

// Calls `visit` with each field of `query`, empty ones included.
template <typename Visit>
void for_each_field(std::string_view query, Visit&& visit) {
  while (true) {
    const std::size_t amp = query.find('&');
    visit(query.substr(0, amp));
    if (amp == std::string_view::npos) return;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

bool mailto_asks_for_attachment(std::string_view link) {
  const auto query = mailto_query(link);
  if (!query) return false;
  bool asks = false;
  for_each_field(*query, [&asks](std::string_view field) { asks = asks || names_attachment(field); });
  return asks;
}

std::optional<std::string> without_mailto_attachments(std::string_view link) {
  const auto query = mailto_query(link);
  if (!query || !mailto_asks_for_attachment(link)) return std::nullopt;
  std::string kept(link.substr(0, link.size() - query->size() - 1));
  bool first = true;
  for_each_field(*query, [&](std::string_view field) {
    if (names_attachment(field)) return;
    kept.push_back(first ? '?' : '&');
    kept += field;
    first = false;
  });
  return kept;
}

}  // namespace service
