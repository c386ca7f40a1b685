// random_html_test.cpp - the word output of html_to_text and space_cjk for arbitrary bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "document/html_to_text.hpp"
#include "document/index_body.hpp"
#include "document/space_cjk.hpp"

namespace {

// Strings pieces together at random, so that tags, comments and references appear complete, broken
// off or nested in ways a hand-written table would not list. "&", "#", "1" and ";" in a row, for
// example, make a numeric reference.
std::string random_html(std::mt19937& random) {
  static constexpr std::string_view kAlphabet[] = {
      "<",        ">",    "&",    ";",      "#",       "x", "1",  "F",        "<style",
      "</style>", "<!--", "-->",  "<head ", "</head>", " ", "\t", "\xC2\xA0", "\xE6\x9D\xB1",
      "\xFF",     "amp",  "nbsp", "a"};
  std::string out;
  const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, 40)(random);
  for (std::size_t i = 0; i < pieces; ++i) {
    // About one piece in five is a raw byte of any value, which brings in NUL, control bytes and
    // broken UTF-8.
    if (random() % 5 == 0) {
      out.push_back(static_cast<char>(random() & 0xFF));
    } else {
      out += kAlphabet[random() % std::size(kAlphabet)];
    }
  }
  return out;
}

TEST(RandomHtml, WordsAreJoinedBySingleBlanks) {
  // The fixed seed repeats the same inputs from run to run with a given standard library, so a
  // failure can be reproduced; the failing HTML is printed as well.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    const std::string html = random_html(random);
    const std::string text = service::html_to_text(html);
    ASSERT_EQ(text.find("  "), std::string::npos) << html;
    if (!text.empty()) {
      ASSERT_NE(text.front(), ' ') << html;
      ASSERT_NE(text.back(), ' ') << html;
    }
    // Text cannot outgrow its source: a tag becomes at most one blank, and the shortest reference
    // has four bytes, as many as the longest UTF-8 character.
    ASSERT_LE(text.size(), html.size()) << html;
    const std::string prefix = service::html_to_text_prefix(html, 8);
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << html;

    std::string cut = text;
    service::cut_at_char_boundary(cut, 5);
    // Just the length is checked, because the text may hold broken UTF-8, where no true character
    // boundary need exist.
    ASSERT_LE(cut.size(), 5U);

    // Spacing only adds blanks.
    const auto without_blanks = [](std::string_view s) {
      std::string out;
      for (const char c : s) {
        if (c != ' ') out.push_back(c);
      }
      return out;
    };
    // The result may refer to the text itself instead of a copy, so the text has to stay alive and
    // unchanged while it is used.
    const service::SpacedText spaced = service::space_cjk(text);
    ASSERT_EQ(without_blanks(spaced.text()), without_blanks(text)) << html;
    // Holds in one direction only: without this character a copy is still possible, as random
    // bytes can form another one that gets blanks.
    if (text.find("\xE6\x9D\xB1") != std::string::npos) {
      ASSERT_TRUE(spaced.is_copy()) << html;
    }
  }
}

}  // namespace
