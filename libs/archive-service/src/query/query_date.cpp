// query_date.cpp - reading, normalising and placing the dates of a query.
#include "query/query_date.hpp"

#include <array>

#include <fmt/format.h>

namespace service {
namespace {

struct CivilDate {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
};

// A part of exactly `width` bytes: all ASCII digits, or '+' followed by digits.
[[nodiscard]] std::optional<std::uint32_t> read_part(std::string_view part, std::size_t width) noexcept {
  if (part.size() != width) return std::nullopt;
  if (part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

[[nodiscard]] constexpr bool is_leap_year(std::int64_t year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

[[nodiscard]] constexpr std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) noexcept {
  constexpr std::array<std::uint32_t, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

[[nodiscard]] std::optional<CivilDate> read_date(std::string_view value) noexcept {
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t hyphen = value.find('-', start);
    const std::string_view part = value.substr(start, hyphen == std::string_view::npos ? hyphen : hyphen - start);
    if (count == parts.size()) return std::nullopt;
    parts[count++] = part;
    if (hyphen == std::string_view::npos) break;
    start = hyphen + 1;
  }
  if (count != parts.size()) return std::nullopt;
  const auto year = read_part(parts[0], 4);
  const auto month = read_part(parts[1], 2);
  const auto day = read_part(parts[2], 2);
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12) return std::nullopt;
  if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return CivilDate{static_cast<std::int32_t>(*year), *month, *day};
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (negative before).
// Counts in eras of 400 years, which repeat exactly.
[[nodiscard]] constexpr std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2022, 1, 1) == 18993);
static_assert(days_from_civil(1969, 12, 31) == -1);

}  // namespace

std::string query_date_error(std::string_view value) {
  return fmt::format("\u201C{}\u201D is not a date. Write dates as YYYY-MM-DD, for example after:2022-01-31.", value);
}

std::expected<std::string, std::string> parse_query_date(std::string_view value) {
  const std::optional<CivilDate> date = read_date(value);
  if (!date) return std::unexpected(query_date_error(value));
  return fmt::format("{:04}-{:02}-{:02}", date->year, date->month, date->day);
}

std::optional<std::int64_t> date_to_epoch_ms(std::string_view date) {
  const std::optional<CivilDate> civil = read_date(date);
  // Only the normalised form: exactly the text that parse_query_date gives back for it.
  if (!civil || date.size() != 10 || date[0] == '+' || date[5] == '+' || date[8] == '+') return std::nullopt;
  constexpr std::int64_t kMsPerDay = 86400000;
  return days_from_civil(civil->year, civil->month, civil->day) * kMsPerDay;
}

}  // namespace service
