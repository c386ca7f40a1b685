// script_reply.hpp - the one reply to a page call, carried back to the page on the main loop.
//
// The reply may be given from any thread. It holds the webview's reply handle and the script
// context of the message; both are touched only inside the task queued to the main loop. A reply
// dropped unanswered refuses the call, so the page's promise always settles.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "shell/commands/page_call.hpp"

namespace shell::gtk {

class ScriptReply final : public PageReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;

  void resolve(std::string json) override { answer(true, json); }
  void reject(std::string json) override { answer(false, json); }

 private:
  void answer(bool resolved, std::string_view json);

  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;  // one reference, handed to the main loop with the answer
  JSCContext* context_;              // one reference, likewise
};

}  // namespace shell::gtk
