// asset_server_test.cpp - request paths, their fallbacks, content types and the page policy,
// over a small table made here.
#include "shell/assets/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shell/assets/page_policy.hpp"

namespace shell {
namespace {

// Checks how request paths resolve to asset keys, what is served for them, and how the page policy
// is put together. A Table compresses six short texts with Brotli and presents them as an
// AssetSet, which the tests pass to asset_key_for and serve_asset; the policy test calls
// compose_policy directly. Each test keeps its Table alive for as long as it uses the set.
std::vector<std::uint8_t> compressed(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // Goes in as the capacity of the buffer and comes back as the number of bytes written, hence the
  // resize below.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// Texts, stored streams and keys belong together by index, so a new entry must go at the same
// place in texts and in the constructor's keys. The last text holds the byte 0xFF, which is not
// valid UTF-8, for the repair check.
struct Table {
  std::vector<std::string> texts{"<p>shell</p>", "body{}", "export{}", "<p>docs</p>", "<p>guide</p>", "<p>\xff</p>"};
  std::vector<std::vector<std::uint8_t>> stored;
  std::vector<StoredAsset> assets;
  std::array<std::string_view, 2> hashes{"'sha256-A'", "'sha256-B'"};
  std::array<std::string_view, 1> inline_hashes{"'sha256-C'"};
  // Only /docs.html has an inline script hash, which lets the tests tell page hashes from global
  // ones.
  std::array<PageScriptHashes, 1> pages{{{"/docs.html", inline_hashes}}};

  Table() {
    const std::array<std::string_view, 6> keys{"/index.html", "/assets/index-x.css", "/assets/index-x.js",
                                               "/docs.html",  "/guide/index.html",   "/broken.html"};
    // All streams are stored before the first asset is made, so the vector no longer grows and
    // moves its elements while assets are built from them.
    for (const std::string& text : texts) stored.push_back(compressed(text));
    for (std::size_t i = 0; i < keys.size(); ++i) assets.push_back({keys[i], stored[i], texts[i].size()});
  }
  [[nodiscard]] AssetSet set() const { return AssetSet{assets, hashes, pages}; }
};

std::string body_text(const AssetAnswer& answer) { return {answer.body.begin(), answer.body.end()}; }

TEST(AssetServer, PathsResolveThroughTheFallbacks) {
  const Table table;
  struct Case {
    std::string_view path;
    std::string_view key;
  };
  // With the leading slash this is one character longer than kMaxRequestPath.
  const std::string too_long = "/" + std::string(kMaxRequestPath, 'a');
  // Covers each fallback: a trailing slash is dropped, ".html" or "/index.html" is added, and
  // "%61" is decoded to "a". Paths that match nothing, differ in case or are too long end at
  // /index.html.
  const std::array<Case, 12> cases{{
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-x.js", "/assets/index-x.js"},
      {"/assets/index-x.js/", "/assets/index-x.js"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/%61ssets/index-x.css", "/assets/index-x.css"},
      {"/nothing/here.png", "/index.html"},
      {"/ASSETS/index-x.js", "/index.html"},
      {too_long, "/index.html"},
  }};
  for (const Case& c : cases) {
    // Cut to 40 characters so that the overlong path does not flood a failure message.
    SCOPED_TRACE(std::string(c.path.substr(0, 40)));
    EXPECT_EQ(asset_key_for(table.set(), c.path), std::string(c.key));
  }
  // With no assets even the last fallback, /index.html, finds nothing.
  const AssetSet empty{};
  EXPECT_FALSE(asset_key_for(empty, "/"));
  EXPECT_FALSE(serve_asset(empty, "/"));
}

TEST(AssetServer, HtmlCarriesThePolicyAndOtherFilesDoNot) {
  const Table table;
  const auto shell_page = serve_asset(table.set(), "/");
  ASSERT_TRUE(shell_page);
  EXPECT_EQ(body_text(*shell_page), "<p>shell</p>");
  EXPECT_EQ(shell_page->content_type, "text/html");
  ASSERT_TRUE(shell_page->content_security_policy);
  // The closing semicolon is part of the check: it shows that the list ends after the global
  // hashes and that the inline hash of /docs.html has not leaked into this page.
  EXPECT_NE(shell_page->content_security_policy->find("script-src 'self' 'sha256-A' 'sha256-B';"), std::string::npos);
  EXPECT_NE(shell_page->content_security_policy->find("style-src 'self' 'unsafe-inline'"), std::string::npos);

  const auto docs = serve_asset(table.set(), "/docs.html");
  ASSERT_TRUE(docs && docs->content_security_policy);
  // The page's own hash comes after the global ones.
  EXPECT_NE(docs->content_security_policy->find("script-src 'self' 'sha256-A' 'sha256-B' 'sha256-C';"),
            std::string::npos);

  const auto script = serve_asset(table.set(), "/assets/index-x.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_FALSE(script->content_security_policy);
  const auto style = serve_asset(table.set(), "/assets/index-x.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->content_type, "text/css");
  EXPECT_FALSE(style->content_security_policy);

  const auto broken = serve_asset(table.set(), "/broken.html");
  ASSERT_TRUE(broken);
  EXPECT_EQ(body_text(*broken), "<p>\xEF\xBF\xBD</p>");  // the invalid byte replaced
}

TEST(PagePolicy, EveryDirectiveOnceStylesAsConfiguredScriptsWithHashes) {
  const std::array<std::string_view, 2> hashes{"'sha256-one'", "'sha256-two'"};
  // The full text is compared, which pins the alphabetical order of the directives and shows that
  // the hashes are added to script-src alone.
  const std::string policy = compose_policy(kPagePolicy, hashes);
  EXPECT_EQ(
      policy,
      "base-uri 'none'; connect-src 'none'; default-src 'self'; font-src 'self' data:; form-action 'none'; "
      "frame-src 'self' http: https: mailto:; img-src 'self' data:; object-src 'none'; script-src 'self' 'sha256-one' "
      "'sha256-two'; style-src 'self' 'unsafe-inline'");
  // Both searches stop at the same offset when the directive, given no hashes, ends right after
  // 'self'.
  EXPECT_EQ(compose_policy(kPagePolicy, {}).find("script-src 'self';"),
            compose_policy(kPagePolicy, {}).find("script-src"));
}

}  // namespace
}  // namespace shell
