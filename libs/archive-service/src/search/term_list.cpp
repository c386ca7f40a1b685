// term_list.cpp - the tokens of a plain ASCII term and their lookups in the list of terms.
#include "search/term_list.hpp"

#include <expected>

#include "text/ascii_case.hpp"

namespace service {
namespace {

constexpr std::size_t kLongestListedTerm = 256;

// True when a listed term is `token`, or begins with it for a prefix.
[[nodiscard]] std::expected<bool, std::string> listed(sqlite::Connection& connection, const ListedTerm& needed) {
  auto lookup = connection.cached(needed.prefix ? "SELECT 1 FROM terms WHERE term >= ?1 AND term < ?2 LIMIT 1"
                                                : "SELECT 1 FROM terms WHERE term = ?1");
  if (!lookup) return std::unexpected(lookup.error());
  auto bound = (*lookup)->bind_text(1, needed.token);
  if (bound && needed.prefix) {
    // Tokens end in a letter or digit, so the next byte up bounds every term they begin.
    std::string above = needed.token;
    ++above.back();
    bound = (*lookup)->bind_text(2, above);
  }
  if (!bound) return std::unexpected(bound.error());
  auto stepped = (*lookup)->step();
  if (!stepped) return std::unexpected(stepped.error());
  return *stepped == sqlite::Step::Row;
}

}  // namespace

std::vector<ListedTerm> listed_terms_needed(std::string_view term) {
  if (term.size() > kLongestListedTerm) return {};
  std::vector<ListedTerm> needed;
  std::string token;
  for (std::size_t i = 0; i <= term.size(); ++i) {
    const char c = i < term.size() ? term[i] : ' ';
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    // Within ASCII the index's tokenizer keeps letters and digits and splits at everything else.
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      token += text::ascii_lower(c);
    } else if (!token.empty()) {
      needed.push_back(ListedTerm{.token = std::move(token), .prefix = false});
      token.clear();
    }
  }
  if (!needed.empty()) needed.back().prefix = true;
  return needed;
}

bool term_list_rules_out(sqlite::Connection& connection, const std::vector<ListedTerm>& needed) {
  for (const ListedTerm& term : needed) {
    const std::expected<bool, std::string> found = listed(connection, term);
    // No list (the index is still being built) or a failed lookup: the search itself decides.
    if (!found) return false;
    if (!*found) return true;
  }
  return false;
}

}  // namespace service
