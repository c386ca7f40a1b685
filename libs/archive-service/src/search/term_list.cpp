// term_list.cpp - the tokens of a plain ASCII term and their lookups in the list of terms.
#include "search/term_list.hpp"

#include <algorithm>
#include <expected>

#include "text/ascii_case.hpp"

namespace service {
namespace {

constexpr std::size_t kLongestListedTerm = 256;

enum class Listing { Absent, Listed, WholeWord };

// Whether `needed` is listed; for a prefix, also whether the only term it begins is itself.
[[nodiscard]] std::expected<Listing, std::string> look_up(sqlite::Connection& connection, const ListedTerm& needed) {
  auto lookup = connection.cached(needed.prefix ? "SELECT term FROM terms WHERE term >= ?1 AND term < ?2 LIMIT 2"
                                                : "SELECT 1 FROM terms WHERE term = ?1");
  if (!lookup) return std::unexpected(lookup.error());
  sqlite::Statement& statement = **lookup;
  auto bound = statement.bind_text(1, needed.token);
  if (bound && needed.prefix) {
    // Tokens end in a letter or digit, so the next byte up bounds every term they begin.
    std::string above = needed.token;
    ++above.back();
    bound = statement.bind_text(2, above);
  }
  if (!bound) return std::unexpected(bound.error());
  auto stepped = statement.step();
  if (!stepped) return std::unexpected(stepped.error());
  if (*stepped != sqlite::Step::Row) return Listing::Absent;
  if (!needed.prefix) return Listing::Listed;
  // One term in the range, and that the token itself: nothing longer begins with it.
  const bool first_is_token = statement.column_text(0) == needed.token;
  stepped = statement.step();
  if (!stepped) return std::unexpected(stepped.error());
  return first_is_token && *stepped == sqlite::Step::Done ? Listing::WholeWord : Listing::Listed;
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

TermListVerdict consult_term_list(sqlite::Connection& connection, const std::vector<ListedTerm>& needed) {
  TermListVerdict verdict;
  for (const ListedTerm& term : needed) {
    const std::expected<Listing, std::string> found = look_up(connection, term);
    // No list (the index is still being built) or a failed lookup: the search itself decides.
    if (!found) return TermListVerdict{};
    if (*found == Listing::Absent) return TermListVerdict{.rules_out = true, .whole_words = {}};
    if (*found == Listing::WholeWord &&
        std::find(verdict.whole_words.begin(), verdict.whole_words.end(), term.token) == verdict.whole_words.end()) {
      verdict.whole_words.push_back(term.token);
    }
  }
  return verdict;
}

}  // namespace service
