// bridge_script.cpp - the page side of the bridge, and the texts sent into the page.
#include "shell/host/bridge_script.hpp"

#include "shell/bridge/json_writer.hpp"

namespace shell {
namespace {

// The handlers live in this closure; the page sees only the frozen `window.quillmere` and the
// deliverer, neither of which it can replace.
constexpr std::string_view kBridgeScript = R"JS((() => {
  'use strict';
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
    return post([String(command), text === undefined ? '{}' : text]).then((reply) => {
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

std::string_view bridge_script() noexcept { return kBridgeScript; }

std::string reply_text(bool resolved, std::string_view json) {
  std::string text = resolved ? "[true," : "[false,";
  text.append(json).append("]");
  return text;
}

std::string event_script(std::string_view name, std::string_view payload) {
  std::string script = "window.__quillmereDeliver(";
  script.append(json_string(name)).append(",").append(payload).append(");");
  return script;
}

}  // namespace shell
