// bridge_script.hpp - the scripts every page of the window runs before its own, and the texts
// the shell sends into the page.
//
// The bridge script defines `window.quillmere` over the webview's script message handler named
// `kBridgeHandlerName`: `invoke(command, args)` posts [command, JSON text of args] and settles
// with the shell's reply, `listen(event, handler)` subscribes through "plugin:event|listen" and
// resolves with a function that unsubscribes. The shell answers every call with one reply text,
// [true, result] or [false, rejection], and delivers an event by calling the page's deliverer
// with the event's name and payload; each listener receives {event, id, payload}.
#pragma once

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kBridgeHandlerName = "quillmere";

/// Runs first in every page: no script of the page can change the shared object prototype.
inline constexpr std::string_view kFreezePrototypeScript = "Object.freeze(Object.prototype);";

/// Defines `window.quillmere`.
[[nodiscard]] std::string_view bridge_script() noexcept;

/// The reply text to a call: "[true,RESULT]" or "[false,REJECTION]", both JSON texts.
[[nodiscard]] std::string reply_text(bool resolved, std::string_view json);

/// The script that delivers the event `name` with the JSON text `payload` to the page.
[[nodiscard]] std::string event_script(std::string_view name, std::string_view payload);

}  // namespace shell
