// item_id.cpp - writing and reading "generation.nid" ids.
#include "session/item_id.hpp"

#include <fmt/format.h>

#include <limits>

namespace service {
namespace {

/// An unsigned decimal number no larger than `max`: one optional "+", then digits only.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Also catches a lone "+", so neither "1." nor "+.5" reads a missing number as zero.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so the next value can neither pass `max` nor wrap. With `max`
    // 4294967295 and value 429496729, digit 5 gives a limit of 429496729 and is accepted; digit 6
    // gives 429496728 and is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string format_item_id(std::uint64_t generation, std::uint32_t nid) {
  return fmt::format("{}.{}", generation, nid);
}

std::optional<std::uint32_t> parse_item_id(std::string_view id, std::uint64_t generation) noexcept {
  // Splits at the first dot; in "1.2.3" the second stays in the nid part and fails there as a
  // non-digit.
  const auto dot = id.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto parsed_generation = parse_unsigned(id.substr(0, dot), std::numeric_limits<std::uint64_t>::max());
  if (!parsed_generation || *parsed_generation != generation) return std::nullopt;
  const auto nid = parse_unsigned(id.substr(dot + 1), std::numeric_limits<std::uint32_t>::max());
  if (!nid) return std::nullopt;
  // Loses nothing, because the parse above was capped at the 32-bit maximum.
  return static_cast<std::uint32_t>(*nid);
}

}  // namespace service
