// html_nesting_test.cpp - deeply nested bodies stay cheap to parse and show what fits.
#include "service/html/html_nesting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "service/html/sanitize_email_html.hpp"

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Formatting elements that differ, each closed by its block and reopened by the parser later.
std::string distinct_fonts(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "<div><font size=" + std::to_string(i) + "></div>x";
  return out;
}

std::string many_attributes(std::size_t count) {
  std::string out = "<p>x</p><p";
  for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i);
  return out + ">";
}

struct NestingCase {
  const char* name;
  std::string html;
  bool whole;  // ordinary mail: nothing is cut
};

TEST(ParseSafeLength, KeepsOrdinaryMailWhole) {
  const NestingCase cases[] = {
      {"many paragraphs", repeat("<p>para<b>bold</b><br>line</p>", 5000), true},
      {"unclosed paragraphs", repeat("<p>para", 5000), true},
      {"unclosed list items", "<ul>" + repeat("<li>item", 5000) + "</ul>", true},
      {"unclosed cells", "<table>" + repeat("<tr><td>a<td>b", 3000) + "</table>", true},
      {"misnested formatting", repeat("<p><b>x</p><p>y</b></p>", 3000), true},
      {"blocks closing inline", repeat("<div><span><font>x</div>", 3000), true},
      {"outlook comments",
       repeat("<!--[if mso]><table><tr><td><![endif]-->x<!--[if mso]></td></tr></table><![endif]-->", 2000), true},
      {"void elements", repeat("<img src=x><br><hr><input>", 5000), true},
      {"raw text with tags", repeat("<style><div><div><div></style>", 2000), true},
      {"attributes holding tags", repeat("<a title=\"<div><div>\">x</a>", 3000), true},
      {"deep but within the limit", repeat("<div>", 200) + "x" + repeat("</div>", 200), true},
      {"nested divs", repeat("<div>", 100000), false},
      {"nested spans", repeat("<span>", 100000), false},
      {"nested fonts", repeat("<font color=red>", 100000), false},
      {"reopened identical formatting", repeat("<div><font size=1><font size=2><font size=3></div>x", 40000), true},
      {"reopened distinct formatting", distinct_fonts(40000), false},
      {"svg with void names", "<svg>" + repeat("<link>", 100000), false},
      {"svg style holding tags", "<svg><style>" + repeat("<span>", 100000), false},
      {"tables in divs", repeat("<div><table></div>", 50000), false},
      {"a tag with many attributes", many_attributes(100000), false},
  };
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t kept = service::parse_safe_length(c.html);
    if (c.whole) {
      EXPECT_EQ(kept, c.html.size());
    } else {
      EXPECT_LT(kept, c.html.size());
      EXPECT_EQ(c.html[kept], '<');
    }
  }
}

// The parser's own cost: what is left of each hostile body must parse quickly.
TEST(ParseSafeLength, HostileBodiesSanitiseQuickly) {
  const std::string shapes[] = {
      repeat("<div>", 100000),
      repeat("<span>", 100000) + repeat("</p>", 100000),
      repeat("<b>", 50000) + repeat("x", 100000),
      distinct_fonts(50000),
      repeat("<table><tr><td>", 30000),
      repeat("<span>", 255) + repeat("</x>", 1000000),
      repeat("<p><b><i><u><s>", 40000),
      "<svg>" + repeat("<g>", 100000),
      many_attributes(1000000),
  };
  for (const std::string& html : shapes) {
    SCOPED_TRACE(html.substr(0, 40));
    const auto start = std::chrono::steady_clock::now();
    const service::SanitizedHtml shown = service::sanitize_email_html(html, nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Generous for slow builds with sanitizers; unbounded nesting takes tens of seconds.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_LE(shown.html.size(), html.size() * 2);
  }
}

TEST(ParseSafeLength, ShowsTheTextBeforeTheCut) {
  const std::string html = "<p>before</p>" + repeat("<div>", 100000) + "after";
  const service::SanitizedHtml shown = service::sanitize_email_html(html, nullptr);
  EXPECT_TRUE(shown.html.starts_with("<p>before</p><div><div>")) << shown.html.substr(0, 80);
  EXPECT_EQ(shown.html.find("after"), std::string::npos);
}

}  // namespace
