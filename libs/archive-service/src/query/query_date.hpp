// query_date.hpp - the dates of after: and before:, and the instant each names.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace service {

/// service::parse_query_date
///
/// A date written YYYY-MM-DD: three hyphen-separated parts of exactly 4, 2 and 2 bytes, each all
/// ASCII digits or a plus sign and digits ("+202" is the year 202), the month 1..12 and the day
/// within that month of the proleptic Gregorian calendar. Returns it as "{:04}-{:02}-{:02}", or the
/// user-facing date error naming `value`.
[[nodiscard]] std::expected<std::string, std::string> parse_query_date(std::string_view value);

/// The date error shown to the user for `value`.
[[nodiscard]] std::string query_date_error(std::string_view value);

/// service::date_to_epoch_ms
///
/// Milliseconds from 1970-01-01 00:00 UTC to 00:00 UTC of `date` (negative before 1970), for a
/// date in the form `parse_query_date` returns; nothing for any text not in that form (which
/// only a hand-built `ParsedQuery` can hold). "2022-01-01" gives 1640995200000.
[[nodiscard]] std::optional<std::int64_t> date_to_epoch_ms(std::string_view date);

}  // namespace service
