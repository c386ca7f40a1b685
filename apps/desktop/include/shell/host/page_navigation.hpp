// page_navigation.hpp - what the window does with a navigation the web content attempts, and the
// events it hands the page about the message body frame.
//
// The body frame runs no script, so nothing inside it can watch its own links or keys; the
// window's navigation policy and key handling stand in. A followed link or a sent form never
// navigates anything: the page itself navigates by neither, and a body's only ever asks to leave.
// A followed link of a scheme that leaves the application (http, https, mailto) is handed to the
// page as a `kBodyLinkEvent`, which asks the user as a click inside a body always has. Every other
// navigation goes on only to the application's own locations and the frames' empty documents.
// A key press that nothing in the web content took is handed to the page as a `kUnhandledKeyEvent`,
// so the window's shortcuts still work while focus is inside a body.
//
//   const auto verdict = shell::navigation_verdict(shell::NavigationKind::LinkFollowed, uri);
//   if (verdict.link) deliver(shell::kBodyLinkEvent, shell::body_link_payload(*verdict.link));
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kBodyLinkEvent = "body-link";
inline constexpr std::string_view kUnhandledKeyEvent = "unhandled-key";

/// Longest link handed to the page; a longer one is refused without a word.
inline constexpr std::size_t kMaxHandedLink = std::size_t{64} * 1024;

enum class NavigationKind : unsigned char {
  LinkFollowed,  // a click (any button) on a link, in the current frame or a new window
  FormSent,      // a form submitted or submitted again
  Other,         // a load, a reload, history, a refresh or redirect
};

struct NavigationVerdict {
  bool allowed = false;
  /// The location to hand the page as a body link, when the navigation was one.
  std::optional<std::string> link;
};

/// shell::navigation_verdict
///
/// Whether the navigation to `uri` goes on, and the link to hand the page (see above).
[[nodiscard]] NavigationVerdict navigation_verdict(NavigationKind kind, std::string_view uri);

/// True for the application's own origin and its paths, "about:blank" and "about:srcdoc".
[[nodiscard]] bool is_app_location(std::string_view uri);

/// {"url":URL}: the payload of `kBodyLinkEvent`.
[[nodiscard]] std::string body_link_payload(std::string_view url);

struct KeyPress {
  std::string key;  // "Escape", or the character the key types (UTF-8)
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
};

/// {"key":K,"ctrlKey":…,"altKey":…,"shiftKey":…,"metaKey":…}: the payload of `kUnhandledKeyEvent`,
/// named as the page's own key events name them.
[[nodiscard]] std::string unhandled_key_payload(const KeyPress& press);

}  // namespace shell
