// random_query_test.cpp - the parser's promises hold for arbitrary bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "query/search_query.hpp"
#include "text/white_space.hpp"

namespace {

// Bytes drawn mostly from the characters the grammar cares about, plus anything at all.
std::string random_query(std::mt19937& random) {
  // The last four pieces are U+3000, U+00A0, the byte 0xFF and the first two bytes of a three-byte
  // character, so wide white space and broken UTF-8 turn up next to the ASCII pieces.
  static constexpr std::string_view kAlphabet[] = {"\"",           ":",        " ",          "a",       "from",
                                                   "has",          "after",    "2022-01-01", "-",       "+",
                                                   "\xE3\x80\x80", "\xC2\xA0", "\xFF",       "\xE6\x9D"};
  std::string out;
  const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, 24)(random);
  for (std::size_t i = 0; i < pieces; ++i) {
    // About one piece in four is a raw byte, which may be NUL or a stray continuation byte.
    if (random() % 4 == 0) {
      out.push_back(static_cast<char>(random() & 0xFF));
    } else {
      out += kAlphabet[random() % std::size(kAlphabet)];
    }
  }
  return out;
}

TEST(RandomQueries, ParsedTermsAreTrimmedAndTheReplySerialises) {
  // The fixed seed repeats the same queries on each run, so a failing one can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const std::string query = random_query(random);
    const auto parsed = service::parse_search_query(query);
    if (!parsed) {
      EXPECT_FALSE(parsed.error().empty());
      continue;
    }
    for (const auto* list : {&parsed->text, &parsed->from, &parsed->to, &parsed->subject, &parsed->folder}) {
      for (const std::string& term : *list) {
        ASSERT_FALSE(term.empty()) << query;
        ASSERT_EQ(text::trim_white_space(term), term) << query;
      }
    }
    // dump() throws on invalid UTF-8 by default, so a broken byte left in a term fails here.
    ASSERT_NO_THROW(static_cast<void>(service::to_json(*parsed).dump())) << query;
  }
}

}  // namespace
