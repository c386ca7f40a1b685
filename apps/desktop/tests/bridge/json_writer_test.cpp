// json_writer_test.cpp - the writer's separators, escape table, members, numbers and ill-formed UTF-8.
#include "text/json_writer.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "independent_json.hpp"
#include "json_escape_cases.hpp"

namespace shell {
namespace {

// Checks the JSON writer at its lowest level: escaping of strings, commas and nesting, the form
// chosen for each value type, and the text of fractions. Expected bytes are written out by hand or
// taken from shared case tables, and most are confirmed by a second parser, either Python at
// teardown or nlohmann on the spot. Fractions go through a Python run of their own, because there
// the value must survive and not the spelling.
class JsonWriterText : public testing::ReadBackTest {};

// The result includes the surrounding quotes, so it is a complete JSON value that a parser accepts
// as it stands.
std::string written(std::string_view text) { return text::json_string(text); }

using testing_fixtures::JsonEscapeCase;

TEST_F(JsonWriterText, StringsFollowTheEscapeTable) {
  for (const JsonEscapeCase& c : testing_fixtures::json_escape_cases()) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(written(c.input), c.expected);
    // The table's expected text is queued, not the writer's output, so the table itself is checked
    // by Python. The nlohmann parse then shows that this text means the original input.
    read_back(c.expected);
    EXPECT_EQ(nlohmann::json::parse(c.expected).get<std::string>(), c.input);
  }
}

TEST_F(JsonWriterText, EveryControlCharacterComesBackUnchanged) {
  std::string all;
  // The characters are pushed one by one because the first is NUL, which would end a string built
  // from a plain literal.
  for (int c = 0; c < 0x20; ++c) all.push_back(static_cast<char>(c));
  // DEL, the quote and the backslash join the 32 control characters, 35 in all. JSON lets DEL
  // stand raw, while the other two must be escaped.
  all.append("\x7f\"\\");
  const std::string text = written(all);
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there and fail
  // the comparison.
  for (const char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x20U) << text;
  read_back(text);
  EXPECT_EQ(nlohmann::json::parse(text).get<std::string>(), all);
}

TEST_F(JsonWriterText, IllFormedUtf8BecomesReplacementCharacters) {
  for (const JsonEscapeCase& c : testing_fixtures::json_ill_formed_utf8_cases()) {
    SCOPED_TRACE(c.expected);
    // Unlike the escape table, these cases aren't parsed back to the input: replacement loses the
    // original bytes, so only the expected text can be compared.
    EXPECT_EQ(written(c.input), c.expected);
    read_back(c.expected);
  }
}

TEST_F(JsonWriterText, ContainersAreCompactWithCommasOnlyBetweenMembers) {
  // The calls mix empty and nested containers because closing one must bring back the comma state
  // of the one around it. After the array under b ends, the object already has members, so d needs
  // a comma, while the first element inside b must have none.
  text::JsonWriter out;
  out.begin_object();
  out.key("a");
  out.begin_array();
  out.end_array();
  out.key("b");
  out.begin_array();
  out.begin_object();
  out.end_object();
  out.begin_object();
  out.key("c");
  out.null();
  out.end_object();
  out.end_array();
  out.key("d");
  out.boolean(false);
  out.key("e");
  out.string_array(std::vector<std::string>{"x", "y"});
  out.key("f");
  out.unsigned_array(std::vector<std::uint64_t>{0, 1});
  out.end_object();
  const std::string text = std::move(out).take();
  EXPECT_EQ(text, R"({"a":[],"b":[{},{"c":null}],"d":false,"e":["x","y"],"f":[0,1]})");
  read_back(text);
}

// A member's value takes the form of its type: a string literal stays a string (never the bool a
// pointer converts to), a negative signed value keeps its sign, an unsigned one its full range.
TEST_F(JsonWriterText, MembersWriteTheFormOfTheirValuesType) {
  const std::string owned = "owned";
  const std::int32_t negative = -7;
  // 4294967295 would turn into -1 if the value were passed through a signed 32-bit type.
  const std::uint32_t wide = std::numeric_limits<std::uint32_t>::max();
  text::JsonWriter out;
  out.begin_object();
  out.member("literal", "x");
  out.member("view", std::string_view("v"));
  out.member("string", owned);
  out.member("yes", true);
  out.member("signed", negative);
  out.member("unsigned", wide);
  out.member("max", std::numeric_limits<std::uint64_t>::max());
  out.member("fraction", 0.5);
  out.member("nothing", nullptr);
  // An empty optional writes null and keeps its key.
  out.member("absentText", std::optional<std::string>());
  out.member("text", std::optional<std::string>("t"));
  out.member("count", std::optional<std::uint64_t>(3));
  // An engaged optional holding false must be written as false. Testing the value where presence
  // is meant would give null.
  out.member("flag", std::optional<bool>(false));
  out.end_object();
  expect_text(std::move(out).take(),
              R"({"literal":"x","view":"v","string":"owned","yes":true,"signed":-7,"unsigned":4294967295,)"
              R"("max":18446744073709551615,"fraction":0.5,"nothing":null,"absentText":null,"text":"t",)"
              R"("count":3,"flag":false})");
}

TEST_F(JsonWriterText, IntegersAreWrittenInFull) {
  text::JsonWriter out;
  out.begin_array();
  out.unsigned_number(0);
  out.unsigned_number(std::numeric_limits<std::uint64_t>::max());
  out.signed_number(-1);
  // The smallest 32-bit value has no positive counterpart in 32 bits, so a writer that negates
  // first and adds the sign afterwards must use a wider type.
  out.signed_number(std::numeric_limits<std::int32_t>::min());
  out.optional_unsigned(std::nullopt);
  out.optional_boolean(true);
  out.optional_string(std::nullopt);
  out.end_array();
  const std::string text = std::move(out).take();
  EXPECT_EQ(text, "[0,18446744073709551615,-1,-2147483648,null,true,null]");
  read_back(text);
}

struct FractionCase {
  double value;
  std::string expected;
};

TEST_F(JsonWriterText, FractionsAreShortestAndKeepADecimal) {
  // The rows mark the edges of each form. Whole values get a decimal part, so 50 becomes 50.0.
  // 1e20 is still written out in full and 1e21 switches to an exponent; at the small end 0.000001
  // stays plain and 1.5e-7 does not. 0.1 + 0.2 needs 17 digits to read back as the same double.
  const FractionCase cases[] = {
      {50.0, "50.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1e300, "1e+300"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-07"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
  };
  // These texts are collected and not queued with read_back, since Python prints 1e20 as 1e+20 and
  // a comparison of bytes would fail on a correct value.
  std::vector<std::string> texts;
  for (const FractionCase& c : cases) {
    text::JsonWriter out;
    out.fraction(c.value);
    texts.push_back(std::move(out).take());
    EXPECT_EQ(texts.back(), c.expected);
  }
  // Python reads the same double back, whatever form it prefers to print it in.
  const std::vector<std::string> python = testing::python_round_trips(texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // This has to stop the test: strtod turns an error text into 0, which would pass as correct
    // for the 0.0 row.
    ASSERT_EQ(python[i].find("PARSE ERROR"), std::string::npos) << python[i];
    const double read = std::strtod(python[i].c_str(), nullptr);
    EXPECT_EQ(read, cases[i].value);
    // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(read), std::signbit(cases[i].value));
  }
}

TEST_F(JsonWriterText, NonFiniteFractionsAreNull) {
  // JSON has no spelling for infinity or NaN, and Python's reader here refuses the names it would
  // otherwise accept, so null is the only form that keeps the document readable.
  for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
    text::JsonWriter out;
    out.fraction(value);
    EXPECT_EQ(std::move(out).take(), "null");
  }
}

TEST_F(JsonWriterText, AMegabyteStringIsEscapedWhole) {
  std::string html(3 * 1024 * 1024, 'x');
  html[1000] = '"';
  const std::string text = written(html);
  // The three extra bytes are the two surrounding quotes and the backslash before the one quote
  // inside, so 3145728 characters become 3145731.
  EXPECT_EQ(text.size(), html.size() + 3);
  EXPECT_EQ(nlohmann::json::parse(text).get<std::string>(), html);
}

}  // namespace
}  // namespace shell
