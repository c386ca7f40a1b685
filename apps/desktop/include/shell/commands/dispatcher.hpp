// dispatcher.hpp - the one handler of the page's calls: it knows the 17 commands by name, reads
// their arguments, runs each in its mode and sends its one reply.
//
// The synchronous commands (cancel_export_job, export_job_status, index_status,
// open_external_link, open_output_folder, track_event, app_info) run inside `dispatch`, on the
// main thread, and have replied when it returns. The other ten are tasks of the dispatcher's own
// runtime: a bounded set of worker threads runs the tasks (argument reading, trace lines, title
// changes, replies, and the pickers, which block a worker while their dialog is open), and a
// bounded blocking pool runs each task's one service call, so that no archive operation runs on
// the main thread or holds a worker while it runs. Every exception is caught at the top of the
// task or call that raised it and answered as an internal error; every call gets exactly one
// reply.
//
// Ownership: the service is shared (`std::shared_ptr`): the shell holds one reference for the
// life of the process, and every running call takes another for the length of its service call.
// A null service is the "state not managed" case: every command that needs it is refused with a
// plain string. The platform and the trace are borrowed and must outlive the dispatcher.
//
// Exit order in the shell: `shutdown()` (stops taking calls and waits for the running ones),
// then `Service::close_archive()`. A picker waits for its dialog on the main loop, so the
// platform must answer a pending pick (as cancelled) once the window is gone, before `shutdown`
// is called from the main thread.
//
//   shell::Dispatcher dispatcher(svc, platform, trace);
//   if (!dispatcher.dispatch(std::move(call))) call.reply->reject(not_found(call.command));
#pragma once

#include <chrono>
#include <memory>

#include "service/session/service.hpp"
#include "shell/commands/page_call.hpp"
#include "shell/commands/platform.hpp"
#include "shell/commands/trace.hpp"

namespace shell {

class Dispatcher {
 public:
  /// `view_delay` holds every item view back by that long (end-to-end tests only; 0 otherwise).
  Dispatcher(std::shared_ptr<service::Service> service, Platform& platform, Trace& trace,
             std::chrono::milliseconds view_delay = std::chrono::milliseconds{0});
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  /// Shuts down (see `shutdown`) and joins the runtime's threads.
  ~Dispatcher();

  /// shell::Dispatcher::dispatch
  ///
  /// Main thread. Takes a call whose name is one of the 17 commands, byte for byte, and returns
  /// true; a synchronous command has replied by then, an asynchronous one replies later from its
  /// task. Any other name returns false and leaves `call` as it was (its reply unused), for the
  /// caller to refuse with its own not-found text. After `shutdown` a known name is still taken
  /// and refused at once with a plain string.
  [[nodiscard]] bool dispatch(PageCall&& call);

  /// shell::Dispatcher::shutdown
  ///
  /// Stops taking calls and waits until every running task has replied. Safe to call twice.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
