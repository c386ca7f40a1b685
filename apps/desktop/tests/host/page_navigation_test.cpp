// page_navigation_test.cpp - which navigations the window lets go on, which links it hands the
// page, and the payloads of the body frame's events read back by an independent JSON reader.
#include "shell/host/page_navigation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using shell::NavigationKind;

// One navigation and the verdict expected for it. A link of nullopt means that nothing is handed
// to the page, which differs from handing on an empty string.
struct NavigationCase {
  const char* name;
  NavigationKind kind;
  std::string uri;
  bool allowed;
  std::optional<std::string> link;
};

TEST(PageNavigation, OnlyTheApplicationsOwnLoadsGoOnAndOnlyLeavingLinksAreHandedOn) {
  // The prefix adds 20 characters to kMaxHandedLink, so the address is too long although its
  // scheme and host are acceptable.
  const std::string long_link = "https://example.com/" + std::string(shell::kMaxHandedLink, 'a');
  // The kind matters as much as the address: index.html on the page's own origin may load as
  // Other, but not as a followed link or a sent form. No followed link goes on in the window;
  // http, https and mailto links are handed over exactly as written, capitals included. The
  // look-alike host and the httpx scheme catch a check that compares only the beginning of the
  // text. A form is neither let through nor handed on, even when it goes to the web.
  const std::vector<NavigationCase> cases = {
      {"the page itself", NavigationKind::Other, "quillmere://localhost/index.html", true, std::nullopt},
      {"a body frame's document", NavigationKind::Other, "about:srcdoc", true, std::nullopt},
      {"an empty frame", NavigationKind::Other, "about:blank", true, std::nullopt},
      {"a refresh elsewhere", NavigationKind::Other, "https://tracker.example/", false, std::nullopt},
      {"a look-alike host", NavigationKind::Other, "quillmere://localhost.evil/", false, std::nullopt},
      {"a web link", NavigationKind::LinkFollowed, "https://example.com/register?x=1", false,
       "https://example.com/register?x=1"},
      {"a plain web link in capitals", NavigationKind::LinkFollowed, "HTTP://EXAMPLE.COM/", false,
       "HTTP://EXAMPLE.COM/"},
      {"a mail link", NavigationKind::LinkFollowed, "mailto:anna@example.com", false, "mailto:anna@example.com"},
      {"a link to the page's own origin", NavigationKind::LinkFollowed, "quillmere://localhost/index.html", false,
       std::nullopt},
      {"a link to an empty document", NavigationKind::LinkFollowed, "about:blank", false, std::nullopt},
      {"a local file link", NavigationKind::LinkFollowed, "file:///etc/passwd", false, std::nullopt},
      {"a script link", NavigationKind::LinkFollowed, "javascript:alert(1)", false, std::nullopt},
      {"a scheme that only starts alike", NavigationKind::LinkFollowed, "httpx://example.com/", false, std::nullopt},
      {"an overlong link", NavigationKind::LinkFollowed, long_link, false, std::nullopt},
      {"a form to the web", NavigationKind::FormSent, "https://example.com/submit", false, std::nullopt},
      {"a form to the page's origin", NavigationKind::FormSent, "quillmere://localhost/index.html", false,
       std::nullopt},
  };
  for (const auto& navigation : cases) {
    SCOPED_TRACE(navigation.name);
    const auto verdict = shell::navigation_verdict(navigation.kind, navigation.uri);
    EXPECT_EQ(verdict.allowed, navigation.allowed);
    // Comparing the optionals checks both whether there is a link and its exact text.
    EXPECT_EQ(verdict.link, navigation.link);
  }
}

TEST(PageNavigation, EventPayloadsReadBackAsTheirFields) {
  // The quote and the backslash must be escaped in JSON. U+2028 may stand unescaped there, but
  // older JavaScript took it for a line end inside a string literal. The reader must get all three
  // back unchanged.
  const std::string url = "https://example.com/a?b=\"c\"&d=\\e\u2028";
  const auto link = nlohmann::json::parse(shell::body_link_payload(url));
  EXPECT_EQ(link, nlohmann::json({{"url", url}}));

  // Modifiers that are not named start as false, and the payload must still spell out all four.
  // Comparing the whole object also catches an extra or misnamed field.
  const auto key = nlohmann::json::parse(shell::unhandled_key_payload({.key = "f", .ctrl = true}));
  EXPECT_EQ(key, nlohmann::json(
                     {{"key", "f"}, {"ctrlKey", true}, {"altKey", false}, {"shiftKey", false}, {"metaKey", false}}));
  // A key name of several letters is passed on whole, and shift is set alone so that it cannot be
  // mistaken for ctrl in the case above.
  const auto escape = nlohmann::json::parse(shell::unhandled_key_payload({.key = "Escape", .shift = true}));
  EXPECT_EQ(escape["key"], "Escape");
  EXPECT_EQ(escape["shiftKey"], true);
}

}  // namespace
