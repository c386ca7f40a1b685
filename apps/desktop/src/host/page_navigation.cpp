// page_navigation.cpp - the navigation rule and the payloads of the body frame's events.
#include "shell/host/page_navigation.hpp"

#include <array>

#include "shell/bridge/json_writer.hpp"
#include "shell/host/app_context.hpp"
#include "text/ascii_case.hpp"

namespace shell {
namespace {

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
  return uri == origin || uri.starts_with(origin + "/") || uri == "about:blank" || uri == "about:srcdoc";
}

NavigationVerdict navigation_verdict(NavigationKind kind, std::string_view uri) {
  switch (kind) {
    case NavigationKind::LinkFollowed: {
      NavigationVerdict verdict;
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
  JsonWriter json;
  json.begin_object();
  json.key("url");
  json.string(url);
  json.end_object();
  return std::move(json).take();
}

std::string unhandled_key_payload(const KeyPress& press) {
  JsonWriter json;
  json.begin_object();
  json.key("key");
  json.string(press.key);
  json.key("ctrlKey");
  json.boolean(press.ctrl);
  json.key("altKey");
  json.boolean(press.alt);
  json.key("shiftKey");
  json.boolean(press.shift);
  json.key("metaKey");
  json.boolean(press.meta);
  json.end_object();
  return std::move(json).take();
}

}  // namespace shell
