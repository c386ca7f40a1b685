// html_nesting_test.cpp - deeply nested bodies stay cheap to parse and lose no text.
#include "html/html_nesting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "html/sanitize_email_html.hpp"
#include "processor_time.hpp"

namespace {

// Builds large or deeply nested bodies from small pieces and checks how they are bounded before
// parsing. The first table calls make_parse_safe directly and separates bodies that must stay
// untouched from those that must be cut. The other tests go through sanitize_email_html, to
// measure its processor time and to see which text, markup and omission flags come out. Some
// helpers write a body and others the texts expected from it, so the wording of such a pair has to
// change together.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Formatting elements that differ, each closed by its block and reopened by the parser later.
std::string distinct_fonts(std::size_t count) {
  // The sizes must differ: an HTML parser keeps at most three identical entries in its list of
  // open formatting elements, so equal fonts would not pile up. Here each x has to reopen all the
  // fonts before it.
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "<div><font size=" + std::to_string(i) + "></div>x";
  return out;
}

// The names differ because a parser drops a repeated attribute name. The last tag has no text or
// end tag after it.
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

TEST(MakeParseSafe, KeepsOrdinaryMailWhole) {
  // What counts is depth, not size. A new p or li closes the one before it, so 5000 of them stay
  // flat, and tags inside a style element are plain text. Within svg neither holds for link and
  // style: link is no void element there and style has ordinary children, so both rows nest and
  // are cut.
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
    const service::ParseSafeHtml safe = service::make_parse_safe(c.html);
    if (c.whole) {
      EXPECT_FALSE(safe.rewritten.has_value());
      EXPECT_FALSE(safe.omitted.any());
    } else {
      // Stops the test here, since the next lines read the rewritten text.
      ASSERT_TRUE(safe.rewritten.has_value());
      // Cutting only takes markup out, so the result has to be shorter than the input.
      EXPECT_LT(safe.rewritten->size(), c.html.size());
      EXPECT_TRUE(safe.omitted.any());
      // What is left is within the bounds itself.
      EXPECT_FALSE(service::make_parse_safe(*safe.rewritten).rewritten.has_value());
    }
  }
}

// The parser's own cost: what is left of each hostile body must parse quickly.
TEST(MakeParseSafe, HostileBodiesSanitiseQuickly) {
  // Each shape loads another part of the parser. With 255 open spans, each of the million
  // unmatched end tags can make it walk the whole stack, about 255 million steps, although the
  // depth itself is modest.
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
    // Processor time rather than wall time, so other work on the machine does not count against
    // the limit.
    const auto start = testing_fixtures::processor_time();
    const service::SanitizedHtml shown = service::sanitize_email_html(html, nullptr);
    const auto elapsed = testing_fixtures::processor_time() - start;
    // Generous for slow builds with sanitizers; unbounded nesting takes tens of seconds.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // Formatting that is reopened again and again could make the output far larger than the input.
    EXPECT_LE(shown.html.size(), html.size() * 2);
  }
}

// Counts matches that do not overlap. The piece must not be empty, because the search moves on by
// its length.
std::size_t count_of(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

// Mail that goes past a bound: every piece of text stays, in its order; markup is what goes.
struct OmissionCase {
  const char* name;
  std::string html;
  std::vector<std::string> texts;  // each must be shown, in this order
  // Compared as a whole, so a flag that the row does not name must not be set.
  service::HtmlOmissions omitted;
};

// No font is closed, so each line lies one level deeper than the one before: 300 lines reach a
// depth of 300.
std::string unclosed_font_lines(std::size_t count) {
  std::string out = "<p>Dear all,</p>";
  for (std::size_t i = 1; i <= count; ++i) out += "<font face=Arial>line " + std::to_string(i) + "<br>";
  return out + "<p>Kind regards, Ann</p>";
}

std::vector<std::string> line_texts(std::size_t count) {
  std::vector<std::string> texts = {"Dear all,"};
  for (std::size_t i = 1; i <= count; ++i) texts.push_back("line " + std::to_string(i) + "<br>");
  texts.emplace_back("Kind regards, Ann");
  return texts;
}

// As each search starts behind the last match, the list demands count separate x's before the last
// text.
std::vector<std::string> xs_then(std::size_t count, std::string last) {
  std::vector<std::string> texts(count, "x");
  texts.push_back(std::move(last));
  return texts;
}

TEST(MakeParseSafe, KeepsTheTextOfWhatGoesPastABound) {
  std::string attributes = "<p title=\"kept\"";
  // With title in front and align behind, the tag has 152 attributes. The first is within the
  // bound and stays; align is past it and goes, though it would otherwise be allowed.
  for (int i = 0; i < 150; ++i) attributes += " data-a" + std::to_string(i) + "=\"v\"";
  attributes += " align=\"right\">wide</p><p>after</p>";
  // In the last row the div between the two halves is left out for its depth, which joins them
  // into one numeric reference far beyond Unicode; it must come out as the replacement character.
  // Attributes on an end tag and a tag cut off by the end of the text set no flag.
  const OmissionCase cases[] = {
      {"300 unclosed fonts", unclosed_font_lines(300), line_texts(300), {.deep_markup = true}},
      {"deep divs",
       "<p>before</p>" + repeat("<div>", 100000) + "inside" + repeat("</div>", 100000) + "<p>after</p>",
       {"before", "inside", "after"},
       {.deep_markup = true}},
      {"deep divs closed by their end tags",
       repeat("<div>x", 300) + repeat("</div>", 300) + "<b>after</b>",
       xs_then(300, "</div><b>after</b>"),
       {.deep_markup = true}},
      {"style at the limit",
       repeat("<span>", 300) + "<style>p{color:red}</style>text",
       {"<style>p{color:red}</style>text"},
       {.deep_markup = true}},
      {"script at the limit", repeat("<span>", 300) + "<script>alert(1)</script>text", {"text"}, {.deep_markup = true}},
      {"many attributes", attributes, {"<p title=\"kept\">wide</p><p>after</p>"}, {.extra_attributes = true}},
      {"many attributes on a self-closing tag",
       "<br" + repeat(" a", 200) + "/>x",
       {"<br>x"},
       {.extra_attributes = true}},
      {"many attributes on an end tag", "<b>x</b" + repeat(" a", 200) + ">y", {"<b>x</b>y"}, {}},
      {"a text that ends in a tag with many attributes", "<p>x</p><p" + repeat(" a", 200), {"<p>x</p>"}, {}},
      {"a reference joined by a tag left out",
       repeat("<span>", 300) + "&#x<div>bbbbbbbbb;",
       {"\uFFFD"},
       {.deep_markup = true}},
  };
  for (const OmissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const service::SanitizedHtml shown = service::sanitize_email_html(c.html, nullptr);
    std::size_t from = 0;
    for (const std::string& piece : c.texts) {
      const std::size_t at = shown.html.find(piece, from);
      // Must stop on a miss, or the addition below would start from npos and wrap round.
      ASSERT_NE(at, std::string::npos) << piece << " in " << shown.html.substr(from, 200);
      from = at + piece.size();
    }
    EXPECT_EQ(shown.omitted, c.omitted);
    // Matters for the script row: the code must not turn into visible text when its element lies
    // past the depth.
    EXPECT_EQ(shown.html.find("alert"), std::string::npos);
  }
}

TEST(MakeParseSafe, KeepsTheMarkupUpToTheDepth) {
  const service::SanitizedHtml shown = service::sanitize_email_html(unclosed_font_lines(300), nullptr);
  // The elements within the depth stay; the paragraphs around them too.
  EXPECT_GE(count_of(shown.html, "<font face=\"Arial\">"), 250U);
  // Fewer than 300 proves that the bound took effect; the 250 above leaves room for its exact
  // value.
  EXPECT_LT(count_of(shown.html, "<font face=\"Arial\">"), 300U);
  EXPECT_TRUE(shown.html.starts_with("<p>Dear all,</p><font face=\"Arial\">line 1<br>")) << shown.html.substr(0, 80);
  // Void elements do not add depth for what follows, so none of the line breaks is lost.
  EXPECT_EQ(count_of(shown.html, "<br>"), 300U);
}

}  // namespace
