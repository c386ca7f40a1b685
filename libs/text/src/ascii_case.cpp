// ascii_case.cpp - ASCII-only case folding.
#include "text/ascii_case.hpp"

namespace text {

void lower_ascii_in_place(std::string& text) noexcept {
  for (char& c : text) c = ascii_lower(c);
}

// Lowers its own copy, so the bytes behind the view stay unchanged.
std::string to_lower_ascii(std::string_view text) {
  std::string lowered(text);
  lower_ascii_in_place(lowered);
  return lowered;
}

std::string to_upper_ascii(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) c = ascii_upper(c);
  return raised;
}

// Lengths are compared first, which lets one index serve both views; two empty views are equal.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ascii_case_insensitive(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equals_ascii_case_insensitive(text.substr(0, prefix.size()), prefix);
}

// The bound on `pos` must be tested before `substr`, which throws past the end and would terminate
// this noexcept function. `pos == text.size()` is allowed and matches only an empty prefix.
bool continues_with_ascii_case_insensitive(std::string_view text, std::size_t pos, std::string_view prefix) noexcept {
  return pos <= text.size() && starts_with_ascii_case_insensitive(text.substr(pos), prefix);
}

}  // namespace text
