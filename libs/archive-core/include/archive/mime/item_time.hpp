// item_time.hpp - the three text forms of an item time, always in UTC.
//
// Item times are FILETIME values: signed 64-bit counts of 100-nanosecond ticks since
// 1601-01-01 00:00:00 UTC. They become text only here: the Date header (RFC 5322, "+0000"),
// the mbox separator line (asctime form) and manifests and the page (ISO 8601 ending in "Z").
// Every FILETIME converts, before 1970 and far from it included.
//
//   archive::format_rfc5322_date(116444736000000000);   // "Thu, 1 Jan 1970 00:00:00 +0000"
//   archive::format_asctime(116444736000000000);        // "Thu Jan  1 00:00:00 1970"
//   archive::format_iso_utc(116444736000000000);        // "1970-01-01T00:00:00Z"
#pragma once

#include <cstdint>
#include <string>

namespace archive {

/// One FILETIME on the proleptic Gregorian calendar, UTC, no leap seconds.
struct CivilTime {
  std::int64_t year = 1970;
  unsigned month = 1;    // 1-12
  unsigned day = 1;      // 1-31
  unsigned hour = 0;     // 0-23
  unsigned minute = 0;   // 0-59
  unsigned second = 0;   // 0-59
  unsigned weekday = 4;  // 0-6, 0 = Sunday

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

/// The calendar form of `filetime`; sub-second ticks are dropped toward zero.
[[nodiscard]] CivilTime civil_from_filetime(std::int64_t filetime) noexcept;

/// "Thu, 1 Jan 1970 00:00:00 +0000".
[[nodiscard]] std::string format_rfc5322_date(std::int64_t filetime);

/// "Thu Jan  1 00:00:00 1970".
[[nodiscard]] std::string format_asctime(std::int64_t filetime);

/// "1970-01-01T00:00:00Z".
[[nodiscard]] std::string format_iso_utc(std::int64_t filetime);

}  // namespace archive
