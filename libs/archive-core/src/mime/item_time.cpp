// item_time.cpp - FILETIME to calendar time and its three text forms.
#include "archive/mime/item_time.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace archive {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;
constexpr std::int64_t kSecondsPerDay = 86'400;

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t quotient = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? quotient - 1 : quotient;
}

}  // namespace

CivilTime civil_from_filetime(std::int64_t filetime) noexcept {
  // Division truncates toward zero, so FILETIME -1 is the same second as FILETIME 0. The
  // range of int64 keeps every intermediate below far from overflow.
  const std::int64_t seconds = filetime / kTicksPerSecond - kSeconds1601To1970;
  const std::int64_t days = floor_div(seconds, kSecondsPerDay);
  const std::int64_t second_of_day = seconds - days * kSecondsPerDay;

  CivilTime time;
  time.hour = static_cast<unsigned>(second_of_day / 3600);
  time.minute = static_cast<unsigned>((second_of_day / 60) % 60);
  time.second = static_cast<unsigned>(second_of_day % 60);
  time.weekday = static_cast<unsigned>(((days + 4) % 7 + 7) % 7);

  // Days to civil date: eras of 400 years counted from 0000-03-01.
  const std::int64_t shifted = days + 719'468;
  const std::int64_t era = floor_div(shifted, 146'097);
  const std::int64_t day_of_era = shifted - era * 146'097;  // [0, 146096]
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;  // [0, 399]
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t march_month = (5 * day_of_year + 2) / 153;  // 0 = March
  time.day = static_cast<unsigned>(day_of_year - (153 * march_month + 2) / 5 + 1);
  time.month = static_cast<unsigned>(march_month < 10 ? march_month + 3 : march_month - 9);
  time.year = year_of_era + era * 400 + (time.month <= 2 ? 1 : 0);
  return time;
}

namespace {

// The digits are written by hand: a folder's listing formats a time for every item, and an
// export two or three, and the general formatter costs several times the rest of the row.
// It stays for the years those forms do not cover.
bool has_four_digit_year(const CivilTime& t) noexcept { return t.year >= 1000 && t.year <= 9999; }

/// Appends `value` as exactly `digits` decimal digits, zeros in front.
void append_digits(std::string& text, std::size_t digits, std::uint64_t value) {
  text.resize(text.size() + digits);
  for (std::size_t i = text.size(); digits-- > 0; value /= 10) text[--i] = static_cast<char>('0' + value % 10);
}

void append_clock(std::string& text, const CivilTime& t) {
  append_digits(text, 2, t.hour);
  text.push_back(':');
  append_digits(text, 2, t.minute);
  text.push_back(':');
  append_digits(text, 2, t.second);
}

}  // namespace

std::string format_rfc5322_date(std::int64_t filetime) {
  const CivilTime t = civil_from_filetime(filetime);
  if (!has_four_digit_year(t)) {
    return fmt::format("{}, {} {} {} {:02}:{:02}:{:02} +0000", kWeekdays[t.weekday], t.day, kMonths[t.month - 1],
                       t.year, t.hour, t.minute, t.second);
  }
  std::string text;
  text.reserve(31);
  text.append(kWeekdays[t.weekday]).append(", ");
  append_digits(text, t.day < 10 ? 1 : 2, t.day);
  text.push_back(' ');
  text.append(kMonths[t.month - 1]).push_back(' ');
  append_digits(text, 4, static_cast<std::uint64_t>(t.year));
  text.push_back(' ');
  append_clock(text, t);
  text.append(" +0000");
  return text;
}

std::string format_asctime(std::int64_t filetime) {
  const CivilTime t = civil_from_filetime(filetime);
  if (!has_four_digit_year(t)) {
    return fmt::format("{} {} {:2} {:02}:{:02}:{:02} {}", kWeekdays[t.weekday], kMonths[t.month - 1], t.day, t.hour,
                       t.minute, t.second, t.year);
  }
  std::string text;
  text.reserve(24);
  text.append(kWeekdays[t.weekday]).push_back(' ');
  text.append(kMonths[t.month - 1]).push_back(' ');
  if (t.day < 10) text.push_back(' ');
  append_digits(text, t.day < 10 ? 1 : 2, t.day);
  text.push_back(' ');
  append_clock(text, t);
  text.push_back(' ');
  append_digits(text, 4, static_cast<std::uint64_t>(t.year));
  return text;
}

std::string format_iso_utc(std::int64_t filetime) {
  const CivilTime t = civil_from_filetime(filetime);
  if (t.year < 0 || t.year > 9999) {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
  }
  std::string text;
  text.reserve(20);
  append_digits(text, 4, static_cast<std::uint64_t>(t.year));
  text.push_back('-');
  append_digits(text, 2, t.month);
  text.push_back('-');
  append_digits(text, 2, t.day);
  text.push_back('T');
  append_clock(text, t);
  text.push_back('Z');
  return text;
}

}  // namespace archive
