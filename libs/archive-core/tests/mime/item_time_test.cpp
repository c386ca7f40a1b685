// item_time_test.cpp - FILETIME in its Date header, asctime and ISO forms.
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive/mime/item_time.hpp"

namespace archive {
namespace {

// A FILETIME counts 100-nanosecond ticks from the start of 1601 in UTC; negative values lie before
// it.
struct TimeCase {
  std::int64_t filetime;
  std::string_view rfc5322;
  std::string_view asctime;
  std::string_view iso;
};

// The ticks from the start of 1601 to the start of 1970.
constexpr std::int64_t kEpoch1970 = 116'444'736'000'000'000;
constexpr std::string_view kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Parts of a second are dropped toward 1601, not toward the past: one tick before 1970 shows
// 23:59:59, but -1 shows the same midnight as 0. The two extreme values check that nothing
// overflows and that years may have five digits or a minus sign.
constexpr TimeCase kTimeCases[] = {
    {kEpoch1970, "Thu, 1 Jan 1970 00:00:00 +0000", "Thu Jan  1 00:00:00 1970", "1970-01-01T00:00:00Z"},
    {kEpoch1970 - 1, "Wed, 31 Dec 1969 23:59:59 +0000", "Wed Dec 31 23:59:59 1969", "1969-12-31T23:59:59Z"},
    {0, "Mon, 1 Jan 1601 00:00:00 +0000", "Mon Jan  1 00:00:00 1601", "1601-01-01T00:00:00Z"},
    {-1, "Mon, 1 Jan 1601 00:00:00 +0000", "Mon Jan  1 00:00:00 1601", "1601-01-01T00:00:00Z"},
    {133'536'819'090'000'000, "Thu, 29 Feb 2024 12:05:09 +0000", "Thu Feb 29 12:05:09 2024", "2024-02-29T12:05:09Z"},
    {116'452'512'000'000'000, "Sat, 10 Jan 1970 00:00:00 +0000", "Sat Jan 10 00:00:00 1970", "1970-01-10T00:00:00Z"},
    {std::numeric_limits<std::int64_t>::max(), "Thu, 14 Sep 30828 02:48:05 +0000", "Thu Sep 14 02:48:05 30828",
     "30828-09-14T02:48:05Z"},
    {std::numeric_limits<std::int64_t>::min(), "Thu, 19 Apr -27627 21:11:55 +0000", "Thu Apr 19 21:11:55 -27627",
     "-27627-04-19T21:11:55Z"},
};

TEST(ItemTime, FormatsTheTable) {
  for (const auto& [filetime, rfc5322, asctime, iso] : kTimeCases) {
    SCOPED_TRACE(filetime);
    EXPECT_EQ(format_rfc5322_date(filetime), rfc5322);
    EXPECT_EQ(format_asctime(filetime), asctime);
    EXPECT_EQ(format_iso_utc(filetime), iso);
  }
}

TEST(ItemTime, EverySecondOfADayAcrossTheEpochIsInRange) {
  // Whole days before and after 1970 keep the fields in range and the weekday stepping.
  constexpr std::int64_t kTicksPerDay = 864'000'000'000;
  // The day before the first one in the loop, so that even the first pass has a weekday to compare
  // with.
  unsigned previous_weekday = civil_from_filetime(kEpoch1970 - 400 * kTicksPerDay).weekday;
  for (std::int64_t day = -399; day < 400; ++day) {
    // One hour is added to each midnight, so the hour must read 1 on both sides of 1970, negative
    // day counts included.
    const CivilTime t = civil_from_filetime(kEpoch1970 + day * kTicksPerDay + std::int64_t{3'600} * 10'000'000);
    EXPECT_EQ(t.weekday, (previous_weekday + 1) % 7);
    EXPECT_EQ(t.hour, 1u);
    EXPECT_GE(t.day, 1u);
    EXPECT_LE(t.day, 31u);
    previous_weekday = t.weekday;
  }
}

TEST(ItemTime, EveryFormWritesEveryFieldAtItsWidthAcrossTheWholeRange) {
  // Steps through every FILETIME's year, negative and five-digit years included, at a time of
  // day that changes with each step; each text must carry the fields of its calendar time.
  constexpr std::int64_t kSteps = 20'011;
  // About 1,067 days in ticks. The division rounds down, so the last step ends at or just below
  // the largest value and never wraps past it.
  const std::uint64_t step = std::numeric_limits<std::uint64_t>::max() / kSteps;
  for (std::int64_t k = 0; k <= kSteps; ++k) {
    // Counted from the smallest value in unsigned steps, which wrap where signed ones would not.
    const auto filetime = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()) + static_cast<std::uint64_t>(k) * step);
    // The expected texts are built from these fields, so this test checks only how they are
    // written; the table above checks the conversion itself.
    const CivilTime t = civil_from_filetime(filetime);
    SCOPED_TRACE(filetime);
    EXPECT_EQ(format_iso_utc(filetime),
              fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second));
    // Weekdays count from 0 for Sunday, while months count from 1 and need the shift on the next
    // line.
    const std::string_view weekday = kWeekdayNames[t.weekday];
    const std::string_view month = kMonthNames[t.month - 1];
    // The day has no padding here, while the asctime form below pads it with a space to two
    // places. Only the ISO form pads the year.
    EXPECT_EQ(format_rfc5322_date(filetime), fmt::format("{}, {} {} {} {:02}:{:02}:{:02} +0000", weekday, t.day, month,
                                                         t.year, t.hour, t.minute, t.second));
    EXPECT_EQ(format_asctime(filetime), fmt::format("{} {} {:2} {:02}:{:02}:{:02} {}", weekday, month, t.day, t.hour,
                                                    t.minute, t.second, t.year));
  }
}

}  // namespace
}  // namespace archive
