// page_call.hpp - one call of the page: a command name, its JSON arguments and a one-shot reply.
//
// The page sends a name and an argument object and waits for exactly one answer. The reply may
// be given from any thread (asynchronous commands answer from their task); the platform that
// made the call carries it back to the page on the main loop.
//
//   shell::PageCall call{"index_status", "{}", std::move(reply)};
//   const bool handled = dispatcher.dispatch(std::move(call));
#pragma once

#include <memory>
#include <string>

namespace shell {

/// The one answer to a page call. Exactly one of `resolve` and `reject` is called, once.
class PageReply {
 public:
  PageReply() = default;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  virtual ~PageReply() = default;

  /// Answers with the JSON text of the result ("null" for commands without one).
  virtual void resolve(std::string json) = 0;
  /// Refuses with a JSON text: the error object, or a plain JSON string from the bridge.
  virtual void reject(std::string json) = 0;
};

struct PageCall {
  std::string command;
  std::string arguments;  // the JSON text of the argument object
  std::unique_ptr<PageReply> reply;
};

}  // namespace shell
