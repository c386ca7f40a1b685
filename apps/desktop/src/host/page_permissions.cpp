// page_permissions.cpp - the allow-list of facility commands.
#include "shell/host/page_permissions.hpp"

#include <array>
#include <utility>

namespace shell {

// Sorts a command name by the access it gets: names without the "plugin:" prefix belong to the
// application, prefixed ones are looked up in a fixed table, and those the table lacks are
// refused.
PageCallAccess page_call_access(std::string_view name) noexcept {
  if (!name.starts_with("plugin:")) return PageCallAccess::Application;
  constexpr std::array<std::pair<std::string_view, PageCallAccess>, 3> kGranted = {{
      {"plugin:dialog|save", PageCallAccess::SaveDialog},
      {"plugin:event|listen", PageCallAccess::EventListen},
      {"plugin:event|unlisten", PageCallAccess::EventUnlisten},
  }};
  // Names must match whole, so "plugin:dialog|save2" is refused.
  for (const auto& [granted, access] : kGranted) {
    if (name == granted) return access;
  }
  return PageCallAccess::Refused;
}

std::string not_allowed_text(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

std::string not_found_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

}  // namespace shell
