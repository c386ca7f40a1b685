// sanitize_email_html_test.cpp - what the reading pane gets of an HTML body.
#include "html/sanitize_email_html.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "html_checker.hpp"
#include "scratch_folder.hpp"
#include "text/ascii_case.hpp"
#include "text/utf8.hpp"

namespace {

// Feeds HTML bodies to sanitize_email_html and checks the text it gives back. Tables with exact
// output fix what is kept and how it is written; the table of hostile bodies names a piece of text
// that must be gone, and its outputs are also read by a separate Python parser. Most tests go
// through sanitize(), which supplies the same two inline images. A rule that runs through the file
// is that sanitising the output again must not change it, which expect_display_invariants checks
// together with the encoding and control characters. The last tests cover ill-formed bytes and
// bodies longer than the display bound.
std::shared_ptr<const service::InlineImageMap> inline_images() {
  return std::make_shared<const service::InlineImageMap>(
      service::InlineImageMap{{"image1.part", "data:image/png;base64,AAAA"}, {"logo@x", "data:image/gif;base64,R0lG"}});
}

// Takes a view with a length, so a body may hold null bytes if the caller passes its size along.
service::SanitizedHtml sanitize(std::string_view html) { return service::sanitize_email_html(html, inline_images()); }

struct ExactCase {
  const char* name;
  // A plain C string ends at its first null byte, so bodies with null bytes have a test of their
  // own.
  const char* html;
  const char* shown;
  // Zero by default, so only rows with remote images give a number. The table of numeric
  // references uses the same struct but does not check this field.
  std::uint64_t blocked = 0;
};

// The expected text is the parsed tree written out again, not the input with parts cut out. That
// is why a tbody appears in tables, attribute values come in double quotes, and each link gets a
// rel attribute even if it has lost its href.
TEST(SanitizeEmailHtml, KeepsFormattingAndRewritesReferences) {
  // When an element is not kept, its children move up into its parent. In the heading row this
  // would put an h3 straight into an h2, which a parser would read as the end of the h2, so the
  // inner heading loses its tags and only the text abc remains. The rows for list items,
  // definitions and paragraphs follow the same rule. A link in a table cell inside another link
  // may stay, because the cell separates the two.
  const ExactCase cases[] = {
      {"plain text", "Hello", "Hello"},
      {"empty", "", ""},
      {"document", "<html><head><title>T</title></head><body><p>Hi</p></body></html>", "<p>Hi</p>"},
      {"cid image in every spelling",
       "<img src=\"cid:IMAGE1.PART\"><img src=\"cid:&lt;Image1.part&gt;\"><img src=\"cid:Image1%2Epart\">",
       "<img src=\"data:image/png;base64,AAAA\"><img src=\"data:image/png;base64,AAAA\"><img "
       "src=\"data:image/png;base64,AAAA\">"},
      {"unknown cid", "<img src=\"cid:other\" alt=\"x\">", "<img alt=\"x\">"},
      {"reference with angle bracket", "<img src=\"cid:image1.part&gt;x\">", "<img>"},
      {"data image with spaces", "<img src=\"  data:image/png;base64,iVBO\">",
       "<img src=\"data:image/png;base64,iVBO\">"},
      {"data url of another type", "<img src=\"data:text/html;base64,PHNjcmlwdD4=\">", "<img>"},
      {"link", "<a href=\"  HTTPS://example.com/a?b=1&amp;c=2\" target=\"_blank\">x</a>",
       "<a href=\"  HTTPS://example.com/a?b=1&amp;c=2\" rel=\"noopener noreferrer\">x</a>"},
      {"links that lose their href",
       "<a href=\"javascript:alert(1)\">a</a><a href=\"#top\">b</a><a href=\"cid:image1.part\">c</a><a "
       "href=\"page.html\">d</a>",
       "<a rel=\"noopener noreferrer\">a</a><a rel=\"noopener noreferrer\">b</a><a rel=\"noopener "
       "noreferrer\">c</a><a rel=\"noopener noreferrer\">d</a>"},
      {"background cid", "<div style=\"background: url('cid:logo@X')\">x</div>",
       "<div style=\"background: url(&quot;data:image/gif;base64,R0lG&quot;)\">x</div>"},
      {"table background cid", "<table background=\"cid:logo@x\"><tr><td>x</td></tr></table>",
       "<table background=\"data:image/gif;base64,R0lG\"><tbody><tr><td>x</td></tr></tbody></table>"},
      {"five remote images",
       "<img src=\"http://a/1\"><img src=\" HTTP://a/2\"><table background=\"//a/3\"></table>"
       "<p style=\"background:url(https://a/4)\">x</p><style>b{background:url(ftp://a/5)}</style>",
       "<img><img><table></table><p style=\"background:none\">x</p><style>b{background:none}</style>", 5},
      {"import with semicolon", "<style>@import url(x.css); p{color:red}</style>",
       "<style>/* import removed */ p{color:red}</style>"},
      {"import without semicolon", "<style>p{color:red} @import 'x.css'</style>",
       "<style>p{color:red} /* import removed */</style>"},
      {"behaviour", "<style>p{behavior: url(x.htc)}</style>", "<style>p{-blocked- none}</style>"},
      {"css escapes", "<p style=\"content:'\\41'\">x</p>", "<p style=\"content:'41'\">x</p>"},
      {"style with kept attributes", "<style class=\"c\" lang=\"en\" media=\"x\">p{width:expression(1)}</style>",
       "<style class=\"c\" lang=\"en\">p{width:-blocked-1)}</style>"},
      {"removed with content",
       "a<script>s()</script><title>t</title><noscript>n</noscript><iframe>i</iframe><object>o</object>"
       "<template>t</template><xml>x</xml><noembed>e</noembed><noframes>f</noframes>b",
       "ab"},
      {"unknown elements keep their text", "<o:p>Office</o:p> <custom-tag>text</custom-tag>", "Office text"},
      {"comments and doctype", "<!DOCTYPE html><!-- hidden -->x<!-- more -->", "x"},
      {"old formatting",
       "<center><font face=\"Arial\" color=\"red\" size=\"2\" onclick=\"x()\">t</font></center><big>b</big>",
       "<center><font face=\"Arial\" color=\"red\" size=\"2\">t</font></center><big>b</big>"},
      {"table attributes",
       "<table cellpadding=\"2\" summary=\"s\" id=\"t\"><tr><td colspan=\"2\" nowrap>x</td></tr></table>",
       "<table cellpadding=\"2\" summary=\"s\"><tbody><tr><td colspan=\"2\">x</td></tr></tbody></table>"},
      {"text escapes", "<p>a &amp; b &lt; c &gt; d&nbsp;e \"q\"</p>", "<p>a &amp; b &lt; c &gt; d&nbsp;e \"q\"</p>"},
      {"attribute escapes", "<p title='a\"b&lt;c&gt;d&amp;e&nbsp;f'>x</p>",
       "<p title=\"a&quot;b&lt;c&gt;d&amp;e&nbsp;f\">x</p>"},
      {"void elements", "a<br>b<hr size=\"1\"><wbr>c", "a<br>b<hr size=\"1\"><wbr>c"},
      {"style raw text", "<style>p > a { color: red } /* & */</style>", "<style>p > a { color: red } /* & */</style>"},
      {"heading inside a heading", "<h2>a<o:p><h3>b</h3>c</o:p></h2>", "<h2>abc</h2>"},
      {"list item inside a list item", "<li>a<dir><li>b</li></dir></li>", "<li>ab</li>"},
      {"definition inside a definition", "<dd>a<dir><dt>b</dt></dir></dd>", "<dd>ab</dd>"},
      {"block inside a paragraph", "<p>a<button><div>b</div><hr>c</button></p>", "<p>abc</p>"},
      {"paragraph in a table inside a paragraph", "<p>a<table><tr><td><p>b</p></td></tr></table>",
       "<p>a</p><table><tbody><tr><td><p>b</p></td></tr></tbody></table>"},
      {"link in a cell inside a link",
       "<a href=\"http://x\"><table><tr><td><a href=\"http://y\">c</a></td></tr></table></a>",
       "<a href=\"http://x\" rel=\"noopener noreferrer\"><table><tbody><tr><td><a href=\"http://y\" "
       "rel=\"noopener noreferrer\">c</a></td></tr></tbody></table></a>"},
      {"mailto asking for a file",
       "<a href=\"mailto:a@b.c?subject=Hi&amp;attach=%2Fetc%2Fpasswd\">x</a><a "
       "href=\"mailto:a@b.c?&#65;ttachment=x\">y</a>",
       "<a href=\"mailto:a@b.c?subject=Hi\" rel=\"noopener noreferrer\">x</a><a href=\"mailto:a@b.c\" "
       "rel=\"noopener noreferrer\">y</a>"},
      {"src() in css", "<p style=\"background-image: src('https://a/1')\">x</p><style>b{background:Src(//a/2)}</style>",
       "<p style=\"background-image: none\">x</p><style>b{background:none}</style>", 2},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const service::SanitizedHtml shown = sanitize(c.html);
    EXPECT_EQ(shown.html, c.shown);
    // Counts remote addresses, not lost references: an unknown cid also loses its src but adds
    // nothing. The row with five has two img elements, a table background, a style attribute and a
    // style element.
    EXPECT_EQ(shown.blocked_remote_images, c.blocked);
  }
}

// Without a map no cid can resolve, so both images lose their src, but the remote one must still
// be counted.
TEST(SanitizeEmailHtml, NeedsNoImageMap) {
  const service::SanitizedHtml shown =
      service::sanitize_email_html("<img src=\"cid:a\"><img src=\"http://x\">", nullptr);
  EXPECT_EQ(shown.html, "<img><img>");
  EXPECT_EQ(shown.blocked_remote_images, 1U);
}

// Hostile bodies, each with a text that may not be found in what is shown (ASCII case ignored).
struct HostileCase {
  const char* name;
  const char* html;
  // Chosen for each payload so that harmless leftovers do not fail the test. The broken nested
  // script may leave the word alert as text, so there only the opening of a script tag is ruled
  // out.
  const char* absent;
};

// Several rows hide the scheme of a link behind character references, a tab, a line feed or
// capitals, so the check has to work on the decoded value. In the row with a backslash in the
// style end tag, dropping the backslash as the CSS rewriter does would create a real end tag and
// turn the following text into markup; the marker looks for exactly that sequence.
constexpr HostileCase kHostile[] = {
    {"script", "<script>alert(1)</script>", "alert"},
    {"upper-case script", "<SCRIPT>alert(1)</SCRIPT>", "alert"},
    {"nested broken script", "<scr<script>ipt>alert(1)</scr</script>ipt>", "<script"},
    {"unclosed script", "<script>alert(1)", "alert"},
    {"script in attribute end", "<div title=\"</div><script>alert(1)</script>\">x</div>", "<script"},
    {"event handler", "<img src=x onerror=alert(1)>", "onerror"},
    {"event handler on body", "<body onload=alert(1)>x", "onload"},
    {"event handler upper case", "<div ONMOUSEOVER=\"alert(1)\">x</div>", "onmouseover"},
    {"event handler after slash", "<img/onerror=alert(1) src=x>", "onerror"},
    {"javascript link", "<a href=\"javascript:alert(1)\">x</a>", "javascript"},
    {"javascript link with entities", "<a href=\"&#106;&#97;vascript&#58;alert(1)\">x</a>", "alert"},
    {"javascript link with hex entities", "<a href=\"&#x6A;avascript:alert(1)\">x</a>", "alert"},
    {"javascript link with tab", "<a href=\"java\tscript:alert(1)\">x</a>", "alert"},
    {"javascript link with newline entity", "<a href=\"java&#10;script:alert(1)\">x</a>", "alert"},
    {"javascript link with leading space", "<a href=\" javascript:alert(1)\">x</a>", "alert"},
    {"javascript link upper case", "<a href=\"JaVaScRiPt:alert(1)\">x</a>", "alert"},
    {"vbscript link", "<a href=\"vbscript:msgbox(1)\">x</a>", "msgbox"},
    {"data html link", "<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">x</a>", "data:"},
    {"javascript image", "<img src=\"javascript:alert(1)\">", "alert"},
    {"javascript background", "<table background=\"javascript:alert(1)\"></table>", "alert"},
    {"svg onload", "<svg onload=alert(1)><circle r=1></svg>", "svg"},
    {"svg script", "<svg><script>alert(1)</script></svg>", "alert"},
    {"svg foreign object", "<svg><foreignObject><img src=x onerror=alert(1)></foreignObject></svg>", "onerror"},
    {"svg animate href", "<svg><a><animate attributeName=href values=javascript:alert(1) /><text>x</text></a></svg>",
     "javascript"},
    {"math link", "<math><mtext><a href=\"javascript:alert(1)\">x</a></mtext></math>", "javascript"},
    {"math style breakout", "<math><mi><style><img src=x onerror=alert(1)></style></mi></math>", "onerror"},
    {"style expression", "<style>p{width:expression(alert(1))}</style>", "expression"},
    {"style javascript url", "<style>p{background:url(javascript:alert(1))}</style>", "javascript"},
    {"style import", "<style>@import 'http://evil/x.css';</style>", "evil"},
    {"style closed early", "<style>a{}</style><script>alert(1)</script></style>", "<script"},
    {"style end in css text", "<style>a{content:'</stylex><script>alert(1)</script>'}</style>", "</style><script"},
    {"style end joined by backslash", "<style><\\/style><img src=x onerror=alert(1)></style>", "</style><img"},
    {"style attribute expression", "<p style=\"width: expression(alert(1))\">x</p>", "expression"},
    {"style attribute escaped url", "<p style=\"background:u\\rl(javascript:alert(1))\">x</p>", "javascript"},
    {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">", "refresh"},
    {"base", "<base href=\"javascript:alert(1)//\"><a href=\"x\">x</a>", "<base"},
    {"form", "<form action=\"javascript:alert(1)\"><button formaction=\"javascript:alert(2)\">x</button></form>",
     "javascript"},
    {"iframe", "<iframe src=\"javascript:alert(1)\"></iframe>", "iframe"},
    {"iframe srcdoc", "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>", "srcdoc"},
    {"object", "<object data=\"javascript:alert(1)\"></object>", "object"},
    {"embed", "<embed src=\"javascript:alert(1)\">", "embed"},
    {"srcset", "<img srcset=\"http://evil/a.png 1x\" src=\"cid:image1.part\">", "srcset"},
    {"link stylesheet", "<link rel=stylesheet href=\"http://evil/x.css\">", "evil"},
    {"quotes in attribute", "<p title='\"><script>alert(1)</script>'>x</p>", "<script"},
    {"angle brackets in attribute", "<p title=\"<img src=x onerror=alert(1)>\">x</p>", "<img"},
    {"noscript trick", "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>", "onerror"},
    {"template trick", "<template><script>alert(1)</script></template>", "alert"},
    {"comment trick", "<!--><img src=x onerror=alert(1)>-->", "onerror"},
    {"cdata trick", "<![CDATA[><img src=x onerror=alert(1)>]]>", "onerror"},
    {"textarea trick", "<textarea><img src=x onerror=alert(1)></textarea>", "<img"},
    {"xmp trick", "<xmp><script>alert(1)</script></xmp>", "<script"},
    {"plaintext trick", "<plaintext><script>alert(1)</script>", "<script"},
    {"select trick", "<select><option><style><img src=x onerror=alert(1)></style></option></select>", "onerror"},
    {"frameset", "<frameset onload=alert(1)><frame src=\"javascript:alert(2)\"></frameset>", "alert"},
    {"details ontoggle", "<details open ontoggle=alert(1)>x</details>", "ontoggle"},
    {"marquee", "<marquee onstart=alert(1)>x</marquee>", "onstart"},
    {"a target and ping", "<a href=\"http://x\" target=\"_top\" ping=\"http://evil\">x</a>", "evil"},
    {"id and name clobbering", "<img name=\"cookie\" id=\"x\">", "cookie"},
};

bool contains_ignoring_case(std::string_view haystack, std::string_view needle) {
  // Both sides are lowered, so a marker also finds ONMOUSEOVER or JaVaScRiPt if it came through as
  // written. Only ASCII letters are folded.
  return text::to_lower_ascii(haystack).find(text::to_lower_ascii(needle)) != std::string::npos;
}

// A missing marker shows only that one known piece is gone. The second check, by another parser,
// looks at the whole output without relying on the marker.
TEST(SanitizeEmailHtml, LeavesNothingThatRuns) {
  html_test::Outputs outputs;
  for (const HostileCase& c : kHostile) {
    SCOPED_TRACE(c.name);
    const service::SanitizedHtml shown = sanitize(c.html);
    // Does not stop the loop, so the outputs of all rows still reach the checker below.
    EXPECT_FALSE(contains_ignoring_case(shown.html, c.absent)) << shown.html;
    EXPECT_TRUE(text::utf8::is_valid(shown.html));
    outputs.emplace_back(c.name, shown.html);
  }
  // Called once after the loop with all the outputs, so the external checker starts once and not
  // for each row.
  html_test::expect_nothing_runs(outputs);
}

TEST(SanitizeEmailHtml, NullBytesSplitNoTagOpen) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of the literal. Without it the text would end at the first
  // null byte and only its first four characters would be tested.
  const service::SanitizedHtml shown = sanitize("<scr\0ipt>alert(1)</script><p\0 onclick=x>y</p>"sv);
  EXPECT_EQ(shown.html.find("<scr"), std::string::npos) << shown.html;
  EXPECT_EQ(shown.html.find("onclick"), std::string::npos) << shown.html;
  EXPECT_TRUE(text::utf8::is_valid(shown.html));
}

TEST(SanitizeEmailHtml, IsIdempotent) {
  // The second body has b and i closed in the wrong order. The parser repairs this by closing i
  // inside b and opening it again for the d, and the output must already have that repaired form.
  for (const char* html :
       {"<table><tr><td style=\"color:red\">a &amp; b</td></tr></table>", "<p>a<b>b<i>c</b>d</i></p>",
        "<style>p{background:url(cid:image1.part)}</style><img src=\"cid:image1.part\">",
        "<a href=\"http://x\">l</a><font color=red>f</font>", "<ul><li>1<li>2</ul><pre>x\n y</pre>",
        // The parser nests these only through an element that is not kept.
        "<a href=\"http://x\">1<table><a href=\"http://y\">2</a></table>3</a>", "<h2>a<o:p><h3>b</h3>c</o:p></h2>",
        "<a href=\"http://x\"><table><tr><td><a href=\"http://y\">cell</a></td></tr></table></a>"}) {
    SCOPED_TRACE(html);
    const std::string once = sanitize(html).html;
    // A browser parses the output once more. If a second parse gave a different tree, what is
    // shown would differ from what was checked.
    EXPECT_EQ(sanitize(once).html, once);
  }
}

// The output's own rules: well-formed UTF-8, no C0 control but tab and line feed, and a second
// pass that gives it back unchanged.
void expect_display_invariants(std::string_view name, std::string_view html) {
  // Adds the name of the input to each failure, which the loops over files below rely on to tell
  // which one failed.
  SCOPED_TRACE(name);
  const std::string once = sanitize(html).html;
  EXPECT_TRUE(text::utf8::is_valid(once)) << once;
  for (const char c : once) {
    // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and
    // pass for a control character.
    if (static_cast<unsigned char>(c) < 0x20) {
      // Ends only this helper, so the caller goes on with its next input. A carriage return is not
      // allowed raw; it has to appear as the reference &#13; instead.
      ASSERT_TRUE(c == '\t' || c == '\n') << static_cast<int>(c) << " in " << once;
    }
  }
  // Fails, for example, if a pre element that starts with a line feed is written without an extra
  // one, as the parser drops the first line feed after the tag.
  EXPECT_EQ(sanitize(once).html, once);
}

// The numbers are picked to catch overflow. Hex 100000041 is 2^32 + 0x41, so a 32-bit counter
// would wrap round to 0x41, the letter A; decimal 4294967361 is the same value. Both must give the
// replacement character, as must anything above 10FFFF, while leading zeros must not count as
// excess digits.
TEST(SanitizeEmailHtml, DecodesNumericReferencesAsHtmlDoes) {
  // A style sheet is raw text, so a reference there is not decoded, but a number that is too large
  // is written as 110000, the first value past Unicode. The last row shows that this happens after
  // backslashes are dropped, since only then do the two halves form a reference. The literal with
  // raw controls is in pieces because a hex escape takes each hex digit that follows: \x01 and b
  // would otherwise become one character, 0x1B.
  const ExactCase cases[] = {
      {"beyond the parser's counter", "a&#xbbbbbbbb;b", "a\uFFFDb"},
      {"wrapping round to a letter", "&#x100000041;&#x80000041;&#4294967361;", "\uFFFD\uFFFD\uFFFD"},
      {"very many digits", "&#99999999999999999999999999999999;x", "\uFFFDx"},
      {"just beyond Unicode", "&#x110000;&#1114112;", "\uFFFD\uFFFD"},
      {"last code point", "&#x10FFFD;", "\U0010FFFD"},
      {"leading zeros", "&#x0000000000000041;&#00000000000000066;", "AB"},
      {"surrogates", "&#xD800;&#xDFFF;&#55296;", "\uFFFD\uFFFD\uFFFD"},
      {"NUL", "&#0;&#x0;&#x0000;", "\uFFFD\uFFFD\uFFFD"},
      {"C1 by the standard's table", "&#x80;&#x85;&#x8A;&#x99;&#x9F;&#150;", "\u20AC\u2026\u0160\u2122\u0178\u2013"},
      {"C1 outside the table", "&#x81;&#x8D;&#x8F;&#x90;&#x9D;", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"C0 controls", "&#x1;&#x2&#8;&#xB;&#x1F;&#x7F;", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"white space", "a&#9;b&#10;c&#12;d&#13;e&#32;f", "a\tb\nc d&#13;e f"},
      {"noncharacters", "&#xFDD0;&#xFFFE;&#x1FFFF;&#x10FFFF;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"without semicolon", "&#x2&#x41&#65x", "\uFFFDAAx"},
      {"in an attribute", "<p title=\"&#xbbbbbbbb;&#x2;&#13;&#x85;\">x</p>",
       "<p title=\"\uFFFD\uFFFD&#13;\u2026\">x</p>"},
      {"in a link", "<a href=\"http://x/&#x100000041;\">l</a>",
       "<a href=\"http://x/\uFFFD\" rel=\"noopener noreferrer\">l</a>"},
      {"raw controls",
       "a\x01"
       "b\x0C\x7F\xC2\x81"
       "c",
       "a\uFFFDb \uFFFD\uFFFDc"},
      {"form feed keeps a table's white space", "<table>\x0C<tr><td>x</td></tr></table>",
       "<table> <tbody><tr><td>x</td></tr></tbody></table>"},
      {"line feed first in pre", "<pre>&#10;&#10;x</pre><pre><!---->\ny</pre>", "<pre>\n\nx</pre><pre>\n\ny</pre>"},
      {"carriage return first in pre", "<pre>&#13;x</pre>", "<pre>&#13;x</pre>"},
      {"not a reference in a style sheet", "<style>a{content:\"&#xbbbbbbbb;\"}</style>",
       "<style>a{content:\"&#x110000;\"}</style>"},
      {"joined by a dropped backslash", "<style>a{content:\"&#x\\bbbbbbbbb;\"}</style>",
       "<style>a{content:\"&#x110000;\"}</style>"},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize(c.html).html, c.shown);
    // The same input again, now for the general rules, so an expected text that is itself unstable
    // or holds a raw control also fails.
    expect_display_invariants(c.name, c.html);
  }
}

// Every hostile payload and every committed fuzz input, whatever else it tests.
TEST(SanitizeEmailHtml, HoldsItsInvariantsOnHostileInputs) {
  // Counts what was really read, so the test cannot pass by finding nothing to check.
  std::size_t inputs = 0;
  std::ifstream payloads(std::filesystem::path(QUILLMERE_FIXTURES_DIR).parent_path() / "xss" / "payloads.json");
  // This file may be absent; its payloads are then left out and the fuzz folders alone have to
  // supply enough inputs.
  if (payloads) {
    // With exceptions off, malformed JSON gives a discarded value, which is not an array and so
    // fails the assertion below.
    const nlohmann::json entries = nlohmann::json::parse(payloads, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(entries.is_array());
    for (const nlohmann::json& entry : entries) {
      // A missing title or payload counts as an empty string, so an incomplete entry is still run.
      expect_display_invariants(entry.value("title", ""), entry.value("payload", ""));
      ++inputs;
    }
  }
  const std::filesystem::path fuzz = std::filesystem::path(QUILLMERE_SOURCE_DIR) / "fuzz";
  for (const char* folder : {"corpus/fuzz_sanitize_html", "regressions/fuzz_sanitize_html"}) {
    // Unlike the payload file, both folders must exist: this form of the iterator throws if it
    // cannot open one.
    for (const auto& file : std::filesystem::directory_iterator(fuzz / folder)) {
      // Handed on as raw bytes, which may be ill-formed UTF-8 or contain null bytes.
      const std::string bytes = archive::testing::read_file(file.path());
      expect_display_invariants(file.path().filename().string(), bytes);
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 10U);
}

TEST(SanitizeEmailHtml, ReplacesIllFormedUtf8) {
  // Four kinds of ill-formed input: FF occurs in no UTF-8 text, C3 lacks its second byte because a
  // bracket follows, ED A0 80 encodes a surrogate, and C0 AF is an overlong slash. They stand in
  // both text and an attribute value.
  const std::string html = "<p>a\xFF\xC3(b\xED\xA0\x80</p><p title=\"\xC0\xAF\">c</p>";
  const service::SanitizedHtml shown = sanitize(html);
  EXPECT_TRUE(text::utf8::is_valid(shown.html)) << shown.html;
  // These three bytes are U+FFFD, so bad input has to leave a visible mark and not just vanish.
  EXPECT_NE(shown.html.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(shown.html.find("<p>a"), std::string::npos);
}

TEST(SanitizeEmailHtml, ShowsOnlyTheBoundedPrefixOfAHugeBody) {
  std::string html = "<p>start</p>";
  // The opening paragraph takes 12 bytes, so the bound falls 12 bytes before the end of the x's
  // and the paragraph added next lies wholly behind it.
  html.append(service::kMaxDisplayHtmlBytes, 'x');
  html += "<p>after the bound</p>";
  const service::SanitizedHtml shown = sanitize(html);
  EXPECT_TRUE(shown.html.starts_with("<p>start</p>xxx"));
  EXPECT_EQ(shown.html.find("after the bound"), std::string::npos);
  EXPECT_LE(shown.html.size(), service::kMaxDisplayHtmlBytes);
  // Only this flag may be set: the body is long, but neither deep nor rich in attributes.
  EXPECT_EQ(shown.omitted, service::HtmlOmissions{.end_past_size_bound = true});
  // The counterpart: a body within the bound reports nothing left out.
  EXPECT_FALSE(sanitize("<p>start</p>").omitted.any());
}

TEST(SanitizeEmailHtml, CutsAHugeBodyOnACharacterBoundary) {
  // One byte short of the bound, so the first byte of the two-byte character is the last one
  // inside and its second byte falls outside.
  std::string html(service::kMaxDisplayHtmlBytes - 1, 'x');
  html += "\xC3\xA9";  // straddles the bound
  const service::SanitizedHtml shown = sanitize(html);
  EXPECT_TRUE(text::utf8::is_valid(shown.html));
  // Both bytes of the split character must go. Keeping the first would make it ill-formed, and a
  // replacement character in its place would add three bytes and take the result past the bound.
  EXPECT_EQ(shown.html.size(), service::kMaxDisplayHtmlBytes - 1);
}

}  // namespace
