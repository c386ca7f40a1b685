// sanitize_email_html_test.cpp - what the reading pane gets of an HTML body.
#include "service/html/sanitize_email_html.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "html_checker.hpp"
#include "text/ascii_case.hpp"
#include "text/utf8.hpp"

namespace {

std::shared_ptr<const service::InlineImageMap> inline_images() {
  return std::make_shared<const service::InlineImageMap>(
      service::InlineImageMap{{"image1.part", "data:image/png;base64,AAAA"}, {"logo@x", "data:image/gif;base64,R0lG"}});
}

service::SanitizedHtml sanitize(std::string_view html) { return service::sanitize_email_html(html, inline_images()); }

struct ExactCase {
  const char* name;
  const char* html;
  const char* shown;
  std::uint64_t blocked = 0;
};

TEST(SanitizeEmailHtml, KeepsFormattingAndRewritesReferences) {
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
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const service::SanitizedHtml shown = sanitize(c.html);
    EXPECT_EQ(shown.html, c.shown);
    EXPECT_EQ(shown.blocked_remote_images, c.blocked);
  }
}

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
  const char* absent;
};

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
  return text::to_lower_ascii(haystack).find(text::to_lower_ascii(needle)) != std::string::npos;
}

TEST(SanitizeEmailHtml, LeavesNothingThatRuns) {
  html_test::Outputs outputs;
  for (const HostileCase& c : kHostile) {
    SCOPED_TRACE(c.name);
    const service::SanitizedHtml shown = sanitize(c.html);
    EXPECT_FALSE(contains_ignoring_case(shown.html, c.absent)) << shown.html;
    EXPECT_TRUE(text::utf8::is_valid(shown.html));
    outputs.emplace_back(c.name, shown.html);
  }
  html_test::expect_nothing_runs(outputs);
}

TEST(SanitizeEmailHtml, NullBytesSplitNoTagOpen) {
  using namespace std::string_view_literals;
  const service::SanitizedHtml shown = sanitize("<scr\0ipt>alert(1)</script><p\0 onclick=x>y</p>"sv);
  EXPECT_EQ(shown.html.find("<scr"), std::string::npos) << shown.html;
  EXPECT_EQ(shown.html.find("onclick"), std::string::npos) << shown.html;
  EXPECT_TRUE(text::utf8::is_valid(shown.html));
}

TEST(SanitizeEmailHtml, IsIdempotent) {
  for (const char* html :
       {"<table><tr><td style=\"color:red\">a &amp; b</td></tr></table>", "<p>a<b>b<i>c</b>d</i></p>",
        "<style>p{background:url(cid:image1.part)}</style><img src=\"cid:image1.part\">",
        "<a href=\"http://x\">l</a><font color=red>f</font>", "<ul><li>1<li>2</ul><pre>x\n y</pre>"}) {
    SCOPED_TRACE(html);
    const std::string once = sanitize(html).html;
    EXPECT_EQ(sanitize(once).html, once);
  }
}

TEST(SanitizeEmailHtml, ReplacesIllFormedUtf8) {
  const std::string html = "<p>a\xFF\xC3(b\xED\xA0\x80</p><p title=\"\xC0\xAF\">c</p>";
  const service::SanitizedHtml shown = sanitize(html);
  EXPECT_TRUE(text::utf8::is_valid(shown.html)) << shown.html;
  EXPECT_NE(shown.html.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(shown.html.find("<p>a"), std::string::npos);
}

TEST(SanitizeEmailHtml, ShowsOnlyTheBoundedPrefixOfAHugeBody) {
  std::string html = "<p>start</p>";
  html.append(service::kMaxDisplayHtmlBytes, 'x');
  html += "<p>after the bound</p>";
  const service::SanitizedHtml shown = sanitize(html);
  EXPECT_TRUE(shown.html.starts_with("<p>start</p>xxx"));
  EXPECT_EQ(shown.html.find("after the bound"), std::string::npos);
  EXPECT_LE(shown.html.size(), service::kMaxDisplayHtmlBytes);
}

TEST(SanitizeEmailHtml, CutsAHugeBodyOnACharacterBoundary) {
  std::string html(service::kMaxDisplayHtmlBytes - 1, 'x');
  html += "\xC3\xA9";  // straddles the bound
  const service::SanitizedHtml shown = sanitize(html);
  EXPECT_TRUE(text::utf8::is_valid(shown.html));
  EXPECT_EQ(shown.html.size(), service::kMaxDisplayHtmlBytes - 1);
}

}  // namespace
