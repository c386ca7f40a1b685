// bridge_script.cpp - the page side of the bridge, and the texts sent into the page.
#include "shell/host/bridge_script.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "text/json_writer.hpp"

namespace shell {
namespace {

// The handlers and the key live in this closure; the page sees only the frozen `window.quillmere`
// and the deliverer, neither of which it can replace, and neither of which shows the key.
constexpr std::string_view kBridgeScriptHead = R"JS((() => {
  'use strict';
  const key = )JS";

// Follows the key literal directly, hence the leading semicolon. The script returns early when the
// message handler is absent or the bridge is already installed. invoke posts the key, the command
// and the arguments as JSON text, then unpacks the two-element array that reply_text builds.
// listen stores the handler before the host has confirmed, so an event delivered in between still
// reaches it, and removes it again if the host refuses. In deliver, a handler that throws is
// logged and the remaining ones still run.
constexpr std::string_view kBridgeScriptBody = R"JS(;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillmere;
  if (!channel || window.quillmere) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  let nextId = 1;
  const invoke = (command, args) => {
    let text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(`the arguments of ${command} cannot be written as JSON`);
    }
    return post([key, String(command), text === undefined ? '{}' : text]).then((reply) => {
      const [resolved, value] = JSON.parse(reply);
      if (resolved) return value;
      throw value;
    });
  };
  const listen = (event, handler) => {
    const name = String(event);
    const id = nextId++;
    listeners.set(id, { name, handler });
    return invoke('plugin:event|listen', { event: name, handler: id }).then(
      () => () => (listeners.delete(id) ? invoke('plugin:event|unlisten', { event: name, eventId: id }) : Promise.resolve()),
      (error) => {
        listeners.delete(id);
        throw error;
      });
  };
  const deliver = (name, payload) => {
    for (const [id, listener] of listeners) {
      if (listener.name !== name) continue;
      try {
        listener.handler({ event: name, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, 'quillmere', { value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, '__quillmereDeliver', { value: deliver });
})();)JS";

}  // namespace

// json_string supplies the quotes as well, so the key lands in the head's open "const key =" as a
// complete literal.
std::string bridge_script(std::string_view key) {
  std::string script(kBridgeScriptHead);
  script.append(text::json_string(key)).append(kBridgeScriptBody);
  return script;
}

std::expected<std::string, std::string> new_bridge_key() {
  std::array<unsigned char, kBridgeKeyBytes> bytes{};
  std::size_t filled = 0;
  // getrandom may be interrupted or return fewer bytes than asked for, so the loop goes on from
  // the bytes already filled.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("no random bytes for the page bridge: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  // Each byte gives two digits, high half first: 0xAF becomes "af". The key is therefore twice
  // kBridgeKeyBytes characters long.
  for (const unsigned char byte : bytes) {
    key.push_back(kDigits[byte >> 4U]);
    key.push_back(kDigits[byte & 0x0FU]);
  }
  return key;
}

// The value is pasted in unescaped and must already be JSON text: true with 5 gives [true,5],
// which the page's invoke takes apart.
std::string reply_text(bool resolved, std::string_view json) {
  std::string text = resolved ? "[true," : "[false,";
  text.append(json).append("]");
  return text;
}

// Only the name is quoted here; the payload must be JSON text already. The name "x" with the
// payload {} gives window.__quillmereDeliver("x",{});
std::string event_script(std::string_view name, std::string_view payload) {
  std::string script = "window.__quillmereDeliver(";
  script.append(text::json_string(name)).append(",").append(payload).append(");");
  return script;
}

}  // namespace shell
