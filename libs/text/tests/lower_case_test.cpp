// lower_case_test.cpp - full Unicode lower-casing of keys and values.
#include "text/lower_case.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FullLowerCase, UsesTheFullMapping) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"FROM", "from"},
      {"\xC3\x96STERREICH", "\xC3\xB6sterreich"},                // Ö
      {"\xC4\xB0N", "i\xCC\x87n"},                               // İ gives i and a combining dot
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                  // final sigma
      {"\xE2\x84\xAA", "k"},                                     // Kelvin sign
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},  // no case
      {"\xFF\xC3\x96"
       "A\xC3",
       "\xFF\xC3\xB6"
       "a\xC3"},  // broken bytes stay
      {"", ""},
  };
  for (const auto& [text, lowered] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text::full_lower_case(text), lowered);
  }
}

}  // namespace
