// bridge_script.hpp - the scripts every page of the window runs before its own, and the texts
// the shell sends into the page.
//
// The bridge script defines `window.quillmere` over the webview's script message handler named
// `kBridgeHandlerName`: `invoke(command, args)` posts [key, command, JSON text of args] and settles
// with the shell's reply, `listen(event, handler)` subscribes through "plugin:event|listen" and
// resolves with a function that unsubscribes. The shell answers every call with one reply text,
// [true, result] or [false, rejection], and delivers an event by calling the page's deliverer
// with the event's name and payload; each listener receives {event, id, payload}.
//
// The message handler can be reached from every frame of the view, and the handler's signal does
// not say which frame posted. So the script, put into the top frame only, carries a key made
// afresh for each window and unseen by any script of the page; a message without it is refused.
#pragma once

#include <cstddef>
#include <expected>

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kBridgeHandlerName = "quillmere";

/// Runs first in every page: no script of the page can change the shared object prototype.
inline constexpr std::string_view kFreezePrototypeScript = "Object.freeze(Object.prototype);";

/// Random bytes in a bridge key (written as twice as many hexadecimal digits).
inline constexpr std::size_t kBridgeKeyBytes = 16;

/// Defines `window.quillmere`, whose every message carries `key`.
[[nodiscard]] std::string bridge_script(std::string_view key);

/// A new key from the system's random source, or why none could be had.
[[nodiscard]] std::expected<std::string, std::string> new_bridge_key();

/// The reply text to a call: "[true,RESULT]" or "[false,REJECTION]", both JSON texts.
[[nodiscard]] std::string reply_text(bool resolved, std::string_view json);

/// The script that delivers the event `name` with the JSON text `payload` to the page.
[[nodiscard]] std::string event_script(std::string_view name, std::string_view payload);

}  // namespace shell
