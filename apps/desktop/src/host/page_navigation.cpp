// page_navigation.cpp - the navigation rule and the payloads of the body frame's events.
#include "shell/host/page_navigation.hpp"

#include <array>

#include "shell/host/app_context.hpp"
#include "text/ascii_case.hpp"
#include "text/json_writer.hpp"

namespace shell {
namespace {

// Decides what the web view may load and which links are handed out of it, and writes the payloads
// for links and unhandled keys. navigation_verdict treats the kinds apart: a followed link is at
// most passed on in the verdict's link, a sent form gets the default verdict, and other navigation
// depends on is_app_location.
bool leaves_the_application(std::string_view uri) {
  constexpr std::array<std::string_view, 3> kLeaving = {"http:", "https:", "mailto:"};
  for (const std::string_view scheme : kLeaving) {
    if (text::starts_with_ascii_case_insensitive(uri, scheme)) return true;
  }
  return false;
}

}  // namespace

bool is_app_location(std::string_view uri) {
  const std::string origin = std::string(kAppScheme) + "://" + std::string(kAppHost);
  // The slash after the origin matters: without it, a longer host name that merely begins with
  // kAppHost would match too.
  return uri == origin || uri.starts_with(origin + "/") || uri == "about:blank" || uri == "about:srcdoc";
}

NavigationVerdict navigation_verdict(NavigationKind kind, std::string_view uri) {
  switch (kind) {
    case NavigationKind::LinkFollowed: {
      NavigationVerdict verdict;
      // A link that is too long or has another scheme leaves link empty, so nothing is handed on.
      if (uri.size() <= kMaxHandedLink && leaves_the_application(uri)) verdict.link = std::string(uri);
      return verdict;
    }
    case NavigationKind::FormSent:
      return {};
    case NavigationKind::Other:
      return NavigationVerdict{is_app_location(uri), std::nullopt};
  }
  return {};
}

std::string body_link_payload(std::string_view url) {
  text::JsonWriter json;
  json.begin_object();
  json.member("url", url);
  json.end_object();
  return std::move(json).take();
}

std::string unhandled_key_payload(const KeyPress& press) {
  text::JsonWriter json;
  json.begin_object();
  json.member("key", press.key);
  json.member("ctrlKey", press.ctrl);
  json.member("altKey", press.alt);
  json.member("shiftKey", press.shift);
  json.member("metaKey", press.meta);
  json.end_object();
  return std::move(json).take();
}

}  // namespace shell
