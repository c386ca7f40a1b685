// numeric_references.cpp - one forward search for "&#".
#include "numeric_references.hpp"

#include <cstdint>

#include "text/ascii_hex.hpp"

namespace service {
namespace {

// The largest value the parser's counter holds.
constexpr std::uint64_t kLargestCountable = 0x7FFFFFFF;
// 0x110000, the first value beyond Unicode, in each base: shorter than any value beyond the
// counter, so the text never grows.
constexpr std::string_view kBeyondUnicodeHex = "110000";
constexpr std::string_view kBeyondUnicodeDecimal = "1114112";

[[nodiscard]] int digit_value(char c, bool hex) noexcept {
  if (hex) return text::ascii_hex_value(c);
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

std::optional<std::string> clamp_numeric_references(std::string_view html) {
  std::optional<std::string> clamped;
  std::size_t copied = 0;
  for (std::size_t at = html.find("&#"); at != std::string_view::npos; at = html.find("&#", at + 1)) {
    std::size_t pos = at + 2;
    const bool hex = pos < html.size() && (html[pos] == 'x' || html[pos] == 'X');
    if (hex) ++pos;
    const std::size_t digits = pos;
    std::uint64_t value = 0;
    for (int digit = 0; pos < html.size() && (digit = digit_value(html[pos], hex)) >= 0; ++pos) {
      // Saturates: only whether the value passes the counter matters.
      if (value <= kLargestCountable) value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (value <= kLargestCountable) continue;
    if (!clamped) {
      clamped.emplace();
      clamped->reserve(html.size());
    }
    clamped->append(html.substr(copied, digits - copied));
    clamped->append(hex ? kBeyondUnicodeHex : kBeyondUnicodeDecimal);
    copied = pos;
    at = pos - 1;
  }
  if (clamped) clamped->append(html.substr(copied));
  return clamped;
}

}  // namespace service
