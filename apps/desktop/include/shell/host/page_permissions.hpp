// page_permissions.hpp - which calls the page of the window may make.
//
// The application's own commands are the dispatcher's to know; names of the platform's own
// facilities ("plugin:{facility}|{command}") are admitted only when listed here: the save-file
// dialog and the subscription to events. The open-file dialog, the system opener and the window's
// setters stay refused, so links and folders leave the application only through its commands.
//
//   switch (shell::page_call_access(name)) { case shell::PageCallAccess::Refused: ... }
#pragma once

#include <string>
#include <string_view>

namespace shell {

enum class PageCallAccess : unsigned char {
  Application,    // any name without the facility prefix: the dispatcher's
  SaveDialog,     // "plugin:dialog|save"
  EventListen,    // "plugin:event|listen"
  EventUnlisten,  // "plugin:event|unlisten"
  Refused,        // every other facility command
};

[[nodiscard]] PageCallAccess page_call_access(std::string_view name) noexcept;

/// "Command {name} not allowed by ACL", the refusal of a facility command.
[[nodiscard]] std::string not_allowed_text(std::string_view name);

/// "command {name} not found", the refusal of a name the dispatcher does not know.
[[nodiscard]] std::string not_found_text(std::string_view name);

}  // namespace shell
