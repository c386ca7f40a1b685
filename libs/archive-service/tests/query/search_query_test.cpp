// search_query_test.cpp - the search box grammar, case by case, and its two error texts.
#include "query/search_query.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "query/query_token.hpp"

namespace {

using service::ParsedQuery;

// The value stands between U+201C and U+201D. Callers pass it as the parser echoes it, which for a
// quoted date means already trimmed.
std::string date_error(std::string_view value) {
  return "\xE2\x80\x9C" + std::string(value) +
         "\xE2\x80\x9D is not a date. Write dates as YYYY-MM-DD, for example after:2022-01-31.";
}

// Unlike a date, a has: value is echoed untrimmed: has:" no " is reported with both spaces.
std::string has_error(std::string_view value) {
  return "\xE2\x80\x9Chas:" + std::string(value) +
         "\xE2\x80\x9D is not understood. Use has:attachment to find items with attachments.";
}

ParsedQuery with_text(std::vector<std::string> text) {
  ParsedQuery q;
  q.text = std::move(text);
  return q;
}

// One text covers free words, list filters, has: and dates alike, because they all count towards
// the same limit.
const std::string kSizeError = "The search has more than 256 words and filters. Use 256 or fewer.";

std::string many(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

struct ParseCase {
  std::string_view name;
  std::string query;
  ParsedQuery expected;
};

// fill edits a default ParsedQuery, so a field that a case does not set is expected to stay empty.
// A value that strays into the wrong field therefore fails the comparison.
ParseCase make_case(std::string_view name, std::string query, auto fill) {
  ParseCase c{name, std::move(query), {}};
  fill(c.expected);
  return c;
}

std::vector<ParseCase> parse_cases() {
  using Q = ParsedQuery;
  return {
      make_case("empty query", "", [](Q&) {}),
      make_case("white space only", " \t\n\xC2\xA0\xE3\x80\x80 ", [](Q&) {}),
      make_case("keys ignore case, values keep it", "FROM:Anna", [](Q& q) { q.from = {"Anna"}; }),
      make_case("cc and bcc fill to", "cc:bob bcc:carl",
                [](Q& q) {
                  // Both keys append to the same list, in the order they appear in the query.
                  q.to = {"bob", "carl"};
                }),
      make_case("to, subject, in and folder", "to:dan subject:Report in:Inbox folder:Sent",
                [](Q& q) {
                  q.to = {"dan"};
                  q.subject = {"Report"};
                  q.folder = {"Inbox", "Sent"};
                }),
      make_case("unclosed phrase runs to the end", "\"big deal", [](Q& q) { q.text = {"big deal"}; }),
      make_case("phrase glued to a word", "\"q1\"report",
                [](Q& q) {
                  // The closing quote ends the phrase by itself, so no white space is needed
                  // before the next word.
                  q.text = {"q1", "report"};
                }),
      make_case("quoted subject glued to a word", "subject:\"q1\"report",
                [](Q& q) {
                  // Only the quoted part belongs to the filter. What follows the closing quote
                  // starts a new free-text term.
                  q.subject = {"q1"};
                  q.text = {"report"};
                }),
      make_case("lone colon", ":", [](Q& q) { q.text = {":"}; }),
      make_case("word beginning with a colon", ":x", [](Q& q) { q.text = {":x"}; }),
      make_case("unknown key with a second colon", "x:y:z", [](Q& q) { q.text = {"x:y:z"}; }),
      make_case("filter value keeps later colons", "from:a:b", [](Q& q) { q.from = {"a:b"}; }),
      make_case("quote after the first character", "a\"b", [](Q& q) { q.text = {"a\"b"}; }),
      make_case("unknown key is free text", "Priority:high", [](Q& q) { q.text = {"Priority:high"}; }),
      make_case("unknown key loses the quotes of its value", "note:\"a b\"", [](Q& q) { q.text = {"note:a b"}; }),
      make_case("leap day of a leap year", "after:2024-02-29", [](Q& q) { q.after = "2024-02-29"; }),
      make_case("leap day of a 400th year", "after:2000-02-29", [](Q& q) { q.after = "2000-02-29"; }),
      make_case("quoted date is trimmed", "before:\" 2022-01-05 \"", [](Q& q) { q.before = "2022-01-05"; }),
      make_case("the later after counts", "after:2022-01-01 after:2023-05-06", [](Q& q) { q.after = "2023-05-06"; }),
      make_case("plus signs are normalised away", "after:+202-+1-05", [](Q& q) { q.after = "0202-01-05"; }),
      make_case("has:Attachments", "has:Attachments", [](Q& q) { q.has_attachment = true; }),
      make_case("has:attachment", "HAS:attachment", [](Q& q) { q.has_attachment = true; }),
      make_case("empty filter value is dropped", "from: anna", [](Q& q) { q.text = {"anna"}; }),
      make_case("empty values at the end", "subject: in:", [](Q&) {}),
      make_case("words and filters keep their order", "report from:anna budget to:x \"q 1\"",
                [](Q& q) {
                  // Order is kept within each list only. How words and filters were interleaved is
                  // not recorded.
                  q.text = {"report", "budget", "q 1"};
                  q.from = {"anna"};
                  q.to = {"x"};
                }),
      make_case("ideographic space separates words",
                "a\xE3\x80\x80"
                "b",
                [](Q& q) {
                  // The literal is split before the b because b is a hex digit and would otherwise
                  // be read as part of the \x80 escape.
                  q.text = {"a", "b"};
                }),
      make_case("a NUL separates words", std::string("feature\0generators", 18),
                [](Q& q) {
                  // The length is explicit because a string built from the bare literal would stop
                  // at the NUL: 7 + 1 + 10 = 18 bytes.
                  q.text = {"feature", "generators"};
                }),
      make_case("a NUL ends a filter's key or value", std::string("from:\0x to:y\0z \0after:2022-01-05\0", 33),
                [](Q& q) {
                  // The NUL after from: leaves that filter with an empty value, which is dropped,
                  // and x becomes a free word. In the same way y ends at its NUL and z stands
                  // alone.
                  q.text = {"x", "z"};
                  q.to = {"y"};
                  q.after = "2022-01-05";
                }),
      make_case("a NUL in a phrase is a space in it", std::string("subject:\"x\0y\" \"\0 a\0\"", 20),
                [](Q& q) {
                  // Inside quotes a NUL does not split the term: x, NUL, y gives "x y". At the
                  // edges of a phrase it is trimmed like a space, which leaves just "a".
                  q.subject = {"x y"};
                  q.text = {"a"};
                }),
      make_case("256 terms and filters are allowed",
                many("w ", 250) + "has:attachment after:2022-01-01 in:a in:b from:c to:d",
                [](Q& q) {
                  // 250 words plus has:, after:, two in:, from: and to: make exactly 256, so one
                  // more term of any kind would be refused.
                  q.text = std::vector<std::string>(250, "w");
                  q.has_attachment = true;
                  q.after = "2022-01-01";
                  q.folder = {"a", "b"};
                  q.from = {"c"};
                  q.to = {"d"};
                }),
      make_case("dropped empty values are no terms", many("from: ", 300) + many("w ", 256),
                [](Q& q) { q.text = std::vector<std::string>(256, "w"); }),
      make_case("zero-width space is no white space",
                "a\xE2\x80\x8B"
                "b",
                [](Q& q) {
                  // U+200B stays inside the word, so the query is one term and not two.
                  q.text = {
                      "a\xE2\x80\x8B"
                      "b"};
                }),
      make_case("quoted phrase is trimmed", "\"  padded  \" \"   \"", [](Q& q) { q.text = {"padded"}; }),
      // Full lower-casing turns U+0130 into i and a combining dot, so this key is not in:.
      make_case("keys are lowered by the full mapping", "\xC4\xB0N:x", [](Q& q) { q.text = {"\xC4\xB0N:x"}; }),
  };
}

TEST(ParseSearchQuery, SortsTokensIntoFields) {
  for (const ParseCase& c : parse_cases()) {
    SCOPED_TRACE(c.name);
    const auto parsed = service::parse_search_query(c.query);
    // error() is streamed only when the assertion fails, which matters because it may not be
    // called on a result that holds a value.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << service::to_json(*parsed).dump();
  }
}

struct ErrorCase {
  std::string query;
  std::string expected;
};

TEST(ParseSearchQuery, ReportsBadDatesAndHasValuesExactly) {
  // Each expected text is compared whole. The date cases cover missing leap days, unpadded parts,
  // wrong separators, months and days out of range, and extra parts. "has: attachment" fails with
  // an empty value because the space ends the filter. The last rows fix the order of checks: 257
  // words before a bad date give the size error, while a bad date before them is reported first.
  // Repeated after: filters count each time, so 200 words and 57 dates make 257.
  const ErrorCase cases[] = {
      {"after:2022-02-29", date_error("2022-02-29")},
      {"after:1900-02-29", date_error("1900-02-29")},
      {"after:2022-1-5", date_error("2022-1-5")},
      {"after:2022/01/05", date_error("2022/01/05")},
      {"before:2022-13-01", date_error("2022-13-01")},
      {"before:2022-04-31", date_error("2022-04-31")},
      {"before:2022-00-10", date_error("2022-00-10")},
      {"after:2022-01-01-01", date_error("2022-01-01-01")},
      {"after:20a2-01-01", date_error("20a2-01-01")},
      {"after:", date_error("")},
      {"before:\" 2022-1-05 \"", date_error("2022-1-05")},
      {"has:yes", has_error("yes")},
      {"has:YES", has_error("YES")},
      {"has:", has_error("")},
      {"has: attachment", has_error("")},
      {"has:\" attachment \" has:\" no \"", has_error(" no ")},
      // The first error ends parsing.
      {"has:x after:bad", has_error("x")},
      {"after:bad has:x", date_error("bad")},
      {many("w ", 257), kSizeError},
      {many("in:x ", 999), kSizeError},
      {many("has:attachment ", 257), kSizeError},
      {many("w ", 200) + many("after:2022-01-01 ", 57), kSizeError},
      {many("w ", 257) + "after:bad", kSizeError},
      {"after:bad " + many("w ", 257), date_error("bad")},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.query);
    const auto parsed = service::parse_search_query(c.query);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.expected);
  }
}

TEST(ParseSearchQuery, EmptyQueryAsksForNothing) {
  // White space alone yields no terms, so it is as empty as no query at all. A single flag or
  // folder filter is enough to make a query count as a request, even without free text.
  EXPECT_TRUE(service::parse_search_query("   ")->is_empty());
  EXPECT_FALSE(service::parse_search_query("has:attachment")->is_empty());
  EXPECT_FALSE(service::parse_search_query("in:x")->is_empty());
}

TEST(ParseSearchQuery, TermsStayPlainDataWhateverTheyHold) {
  // Text that would mean something to SQL or to the full-text syntax is kept as typed.
  const auto parsed = service::parse_search_query("from:\"x' OR 1=1; --\" subject:NEAR(a* b) %_\\");
  ASSERT_TRUE(parsed.has_value());
  // The quotes keep the spaces, the apostrophe and the dashes together as one value.
  EXPECT_EQ(parsed->from, std::vector<std::string>{"x' OR 1=1; --"});
  // Parentheses do not group, so the unquoted value ends at the first space and "b)" falls to the
  // free text.
  EXPECT_EQ(parsed->subject, std::vector<std::string>{"NEAR(a*"});
  // The extra parentheses stop the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(parsed->text, (std::vector<std::string>{"b)", "%_\\"}));
}

TEST(ParseSearchQuery, RepairsBrokenUtf8SoTheReplySerialises) {
  // Three kinds of damage: bytes that never occur in UTF-8, a lead byte with no continuation, and
  // an encoded surrogate. The literal is split because the a of anna is a hex digit and would
  // extend the \xFE escape.
  const std::string query =
      "from:\xFF\xFE"
      "anna \xC3 \xED\xA0\x80 ok";
  const auto parsed = service::parse_search_query(query);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->from.size(), 1U);
  // Each of the two bad bytes becomes its own U+FFFD, and the word after them survives.
  EXPECT_EQ(parsed->from[0],
            "\xEF\xBF\xBD\xEF\xBF\xBD"
            "anna");
  // Only the last word is checked, so the test leaves open how many replacement characters the
  // damaged words in between become.
  EXPECT_EQ(parsed->text.back(), "ok");
  EXPECT_NO_THROW(static_cast<void>(service::to_json(*parsed).dump()));
}

TEST(ParseSearchQuery, HostileInputsEndQuickly) {
  const std::string quotes(200000, '"');
  const std::string colons(200000, ':');
  std::string keys;
  // The quote that one piece opens is closed by the next, so two pieces make one term with key a
  // and value "a:". That is how 50,000 pieces become 25,000 terms.
  for (int i = 0; i < 50000; ++i) keys += "a:\"";
  for (const std::string& query : {quotes, colons}) {
    const auto parsed = service::parse_search_query(query);
    // The 200,000 quotes pair up into empty phrases, which are dropped and so do not count towards
    // the limit.
    EXPECT_TRUE(parsed.has_value());
  }
  // 25,000 terms: far more than a query may hold.
  EXPECT_EQ(service::parse_search_query(keys), std::unexpected(kSizeError));
}

TEST(PushQueryTerm, TrimsAndDropsEmptyValues) {
  std::vector<std::string> list;
  // U+2028 and U+0085 are trimmed from the ends as white space, just like the plain spaces.
  service::push_query_term(list, "\xE2\x80\xA8 one \xC2\x85");
  service::push_query_term(list, " \t ");
  service::push_query_term(list, "");
  service::push_query_term(list, "two words");
  EXPECT_EQ(list, (std::vector<std::string>{"one", "two words"}));
}

TEST(TokenizeSearchQuery, KeepsKeysAsTyped) {
  using service::QueryToken;
  // A missing key marks free text. The tokenizer neither lowers keys nor checks that they are
  // known, and it keeps k: with its empty value; dropping empty values is left to the parsing
  // step.
  const std::vector<QueryToken> expected{
      {"FROM", "Anna"}, {std::nullopt, "x y"}, {"Sub", "a b"}, {std::nullopt, "c"}, {"k", ""}};
  EXPECT_EQ(service::tokenize_search_query("FROM:Anna \"x y\"Sub:\"a b\"c k:"), expected);
}

TEST(ParsedQueryJson, WritesAllEightKeysInOrder) {
  ParsedQuery q = with_text({"report"});
  q.from = {"anna"};
  q.after = "2022-01-01";
  // Comparing the dumped text, not the JSON value, also pins the key order. Unset single values
  // are written as null and empty lists as [], so no key is ever left out here.
  EXPECT_EQ(service::to_json(q).dump(), R"({"text":["report"],"from":["anna"],"to":[],"subject":[],"folder":[],)"
                                        R"("after":"2022-01-01","before":null,"hasAttachment":null})");
  q.has_attachment = true;
  EXPECT_EQ(service::to_json(q)["hasAttachment"], true);
}

}  // namespace
