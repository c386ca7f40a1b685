// css_and_images_test.cpp - image references, the attribute filter and the CSS rewriter.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "html/image_url.hpp"
#include "html/sanitize_css.hpp"
#include "html/url_attribute.hpp"

namespace {

using service::InlineImageMap;

// Runs tables of cases through three layers of URL handling: resolve_image_url for one reference,
// UrlAttributeFilter for one attribute, and sanitize_css for a whole piece of CSS. All of them
// look up cid references in the same two-entry map, so a reference that resolves in one table
// resolves in the others. Each also adds to a counter of blocked remote references; the image and
// CSS tables start a new counter for each row, while the filter test checks one total. Results are
// compared whole, so a change in spacing or quoting fails too.
const InlineImageMap& images() {
  // The key with a space can only be reached through percent-decoding, as cid:a%20b does.
  static const InlineImageMap map = {{"image1.part", "data:image/png;base64,AAAA"},
                                     {"a b", "data:image/gif;base64,R0lG"}};
  return map;
}

struct ImageCase {
  const char* value;
  // Empty when no image may be shown. The reason shows only in blocked: a remote address gives 1,
  // while an unknown cid, a script or a relative path gives 0.
  std::optional<std::string> result;
  std::uint64_t blocked;
};

TEST(ResolveImageUrl, JudgesEachFormOfReference) {
  const ImageCase cases[] = {
      {"cid:image1.part", "data:image/png;base64,AAAA", 0},
      {"CID:IMAGE1.PART", "data:image/png;base64,AAAA", 0},
      {"cid:<Image1.Part>", "data:image/png;base64,AAAA", 0},
      {"  cid:%49mage1%2Epart ", "data:image/png;base64,AAAA", 0},
      {"cid:a%20b", "data:image/gif;base64,R0lG", 0},
      {"cid:unknown", std::nullopt, 0},
      {"cid:", std::nullopt, 0},
      {"  data:image/png;base64,iVBO", "data:image/png;base64,iVBO", 0},
      {"DATA:Image/GIF;base64,R0", "DATA:Image/GIF;base64,R0", 0},
      {"data:text/html,<script>alert(1)</script>", std::nullopt, 0},
      {"data:image", std::nullopt, 0},
      {"http://tracker.example/p.gif", std::nullopt, 1},
      {" HTTPS://tracker.example/p.gif", std::nullopt, 1},
      {"//tracker.example/p.gif", std::nullopt, 1},
      {"ftp://files.example/a.png", std::nullopt, 1},
      {"\u2003http://x", std::nullopt, 1},
      {"javascript:alert(1)", std::nullopt, 0},
      {"images/logo.png", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.value);
    // New for each row, so blocked is the count of that row alone.
    std::atomic<std::uint64_t> blocked{0};
    EXPECT_EQ(service::resolve_image_url(c.value, images(), blocked), c.result);
    EXPECT_EQ(blocked.load(), c.blocked);
  }
}

struct FilterCase {
  const char* attribute;
  const char* value;
  service::AttributeVerdict verdict;
};

TEST(UrlAttributeFilter, KeepsWebLinksAndImagesOfTheMessageOnly) {
  // The filter shares this counter, so the test can read the total after the loop.
  auto blocked = std::make_shared<std::atomic<std::uint64_t>>(0);
  const service::UrlAttributeFilter filter(std::make_shared<InlineImageMap>(images()), blocked);
  using service::verdict::Drop;
  using service::verdict::Keep;
  using service::verdict::Replace;
  // Keep leaves the value as written, leading spaces included. A mailto link loses each field
  // whose decoded name, without white space, is attach or attachment in any case: in the long row
  // five such fields go and only cc is left. If no field is left, the question mark goes as well.
  const FilterCase cases[] = {
      {"href", "  HTTPS://example.com/", Keep{}},
      {"href", "http://example.com/", Keep{}},
      {"href", "MailTo:ann@example.com", Keep{}},
      {"href", "mailto:ann@example.com?subject=attach&body=see%20attachment", Keep{}},
      {"href", "mailto:ann@example.com?attach=/etc/passwd", Replace{"mailto:ann@example.com"}},
      {"href", " mailto:ann@example.com?subject=Hi&ATTACHMENT=%2Fhome&body=x ",
       Replace{" mailto:ann@example.com?subject=Hi&body=x "}},
      {"href", "mailto:a@b.c?Attach&%61ttach=1&attach%6Dent=2&at\ttach=3& attach =4&cc=d@e.f",
       Replace{"mailto:a@b.c?cc=d@e.f"}},
      {"href", "mailto:a@b.c?attachments=1&x-attach=2", Keep{}},
      {"href", "https://example.com/?attach=x", Keep{}},
      {"href", "javascript:alert(1)", Drop{}},
      {"href", "#top", Drop{}},
      {"href", "cid:image1.part", Drop{}},
      {"href", "page.html", Drop{}},
      {"href", "data:text/html,x", Drop{}},
      {"href", "https:/example.com", Drop{}},
      {"src", "cid:IMAGE1.PART", Replace{"data:image/png;base64,AAAA"}},
      {"src", "http://x/y.png", Drop{}},
      {"background", " data:image/png;base64,AA", Replace{"data:image/png;base64,AA"}},
      {"background", "bg.png", Drop{}},
      {"style", "color:red;background:url(http://x/a.png)", Replace{"color:red;background:none"}},
      {"title", "javascript:alert(1)", Keep{}},
      {"class", "x", Keep{}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
    // The element is the same for every row, also for src and background, so the attribute name
    // and value decide the verdict.
    EXPECT_EQ(filter.rewrite_url_attribute("a", c.attribute, c.value), c.verdict);
  }
  // One from the src row and one from the url() in the style row; web links in href are not
  // counted, as they load nothing by themselves.
  EXPECT_EQ(blocked->load(), 2U);
}

struct CssCase {
  const char* css;
  const char* result;
  std::uint64_t blocked;
};

TEST(SanitizeCss, RewritesFetchingAndRunningConstructs) {
  // Backslashes go before names are recognised, so ur\l counts as url. An import is cut up to its
  // semicolon or the end of the text and adds nothing to blocked. For expression the name and its
  // opening bracket are replaced, which leaves the closing brackets behind. A url() without its
  // closing bracket runs to the end, and one inside a comment is rewritten and counted too.
  const CssCase cases[] = {
      {"color: red; font: 12px Arial", "color: red; font: 12px Arial", 0},
      {"background: url('cid:<Image1.part>')", "background: url(\"data:image/png;base64,AAAA\")", 0},
      {"background: URL( \"cid:missing\" )", "background: none", 0},
      {"background:url(http://x/a.png);color:red", "background:none;color:red", 1},
      {"a{background:url(//x/a)}b{background:url(https://x/b)}", "a{background:none}b{background:none}", 2},
      {"background:url(data:image/png;base64,A\"B)", "background:url(\"data:image/png;base64,AB\")", 0},
      {"background:url(http://x/a.png", "background:none", 1},
      {"@import url(http://x/a.css); p{color:red}", "/* import removed */ p{color:red}", 0},
      {"p{} @IMPORT 'x.css'", "p{} /* import removed */", 0},
      {"width: expression(alert(1))", "width: -blocked-alert(1))", 0},
      {"behavior: url(x.htc)", "-blocked- none", 0},
      {"-moz-binding: url(x.xml#b)", "-blocked-: none", 0},
      {"background: image-set('a.png' 1x)", "background: -blocked-'a.png' 1x)", 0},
      {"content: '\\41'", "content: '41'", 0},
      {"background: ur\\l(http://x/a.png)", "background: none", 1},
      {"width: e\\xpression(alert(1))", "width: -blocked-alert(1))", 0},
      {"@\\import 'x.css';", "/* import removed */", 0},
      {"font-family: \"Calibri\", sans-serif; /* url(http://x) */", "font-family: \"Calibri\", sans-serif; /* none */",
       1},
      {"", "", 0},
      {"u", "u", 0},
      {"x: '\xC3\xA9'", "x: '\xC3\xA9'", 0},
      // src() takes a URL as url() does.
      {"background-image: src('https://x/a.png')", "background-image: none", 1},
      {"background-image: SRC( \"HTTP://x/a.png\" )", "background-image: none", 1},
      {"background-image: s\\rc(//x/a.png)", "background-image: none", 1},
      {"background-image: src(cid:image1.part)", "background-image: src(\"data:image/png;base64,AAAA\")", 0},
      {"background-image: src('cid:missing')", "background-image: none", 0},
      {"a{background:src(ftp://x/a)}b{background:url(http://x/b)}", "a{background:none}b{background:none}", 2},
  };
  for (const CssCase& c : cases) {
    SCOPED_TRACE(c.css);
    std::atomic<std::uint64_t> blocked{0};
    EXPECT_EQ(service::sanitize_css(c.css, images(), blocked), c.result);
    EXPECT_EQ(blocked.load(), c.blocked);
  }
}

TEST(SanitizeCss, IsStableOnItsOwnOutput) {
  for (const char* css : {"background: url('cid:image1.part') no-repeat", "width: expression(1)", "@import x; a{}",
                          "a{background:url(http://x/y)}", "b{background:src(cid:image1.part)}"}) {
    SCOPED_TRACE(css);
    std::atomic<std::uint64_t> blocked{0};
    const std::string once = service::sanitize_css(css, images(), blocked);
    // The second pass reads the quoted data URLs and the markers written by the first and must
    // leave them alone.
    EXPECT_EQ(service::sanitize_css(once, images(), blocked), once);
  }
}

}  // namespace
