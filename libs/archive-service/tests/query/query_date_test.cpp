// query_date_test.cpp - query dates and the instants they name.
#include "query/query_date.hpp"

#include <gtest/gtest.h>

namespace {

// A plus sign may take the place of a digit, and the result is padded again: "+202" is year 202
// and becomes "0202". Year 0 has a 29 February because it is divisible by 400.
TEST(ParseQueryDate, NormalisesAcceptedDates) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2022-01-31", "2022-01-31"}, {"+202-01-05", "0202-01-05"}, {"2022-+1-+5", "2022-01-05"},
      {"0000-02-29", "0000-02-29"}, {"9999-12-31", "9999-12-31"}, {"2023-04-30", "2023-04-30"},
  };
  for (const auto& [value, normalised] : cases) {
    SCOPED_TRACE(value);
    const auto date = service::parse_query_date(value);
    ASSERT_TRUE(date.has_value()) << date.error();
    EXPECT_EQ(*date, normalised);
  }
}

// 2100 is divisible by 100 but not by 400, so it is no leap year. The multi-byte case is a split
// literal, as the digits after \x92 would otherwise join the escape.
TEST(ParseQueryDate, RejectsWhatIsNotADate) {
  for (const std::string_view value : {"2023-02-29", "2100-02-29", "2022-1-05", "22-01-05", "2022-01-5 ", "-2022-01-05",
                                       "2022--01-05", "++22-01-05", "2022-+-05", "2022-01-00", "2022-06-31",
                                       "\xEF\xBC\x92"
                                       "022-01-05",
                                       ""}) {
    SCOPED_TRACE(value);
    const auto date = service::parse_query_date(value);
    ASSERT_FALSE(date.has_value());
    EXPECT_EQ(date.error(), service::query_date_error(value));
  }
}

// Whole days times 86,400,000: 2000-03-01 is day 11,017, leap day included, and 1969-12-31 is day
// -1.
TEST(DateToEpochMs, CountsDaysOfTheProlepticCalendar) {
  EXPECT_EQ(service::date_to_epoch_ms("1970-01-01"), 0);
  EXPECT_EQ(service::date_to_epoch_ms("2022-01-01"), 1640995200000);
  EXPECT_EQ(service::date_to_epoch_ms("1969-12-31"), -86400000);
  EXPECT_EQ(service::date_to_epoch_ms("2000-03-01"), 951868800000);
  EXPECT_EQ(service::date_to_epoch_ms("0000-01-01"), -62167219200000);
  EXPECT_EQ(service::date_to_epoch_ms("1601-01-01"), -11644473600000);
}

// Stricter than parse_query_date, which accepts a form such as "+202-01-05"; a date has to be
// normalised before it is converted.
TEST(DateToEpochMs, RefusesTextsNotInNormalForm) {
  for (const std::string_view text : {"", "2022-1-01", "+202-01-01", "2022-02-30", "2022-01-01x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(service::date_to_epoch_ms(text), std::nullopt);
  }
}

}  // namespace
