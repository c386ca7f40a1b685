// dispatcher.hpp - the one handler of the page's calls: it knows the commands of the command
// table by name, reads their arguments, runs each in its mode and sends its one reply.
//
// The synchronous commands (cancel_export_job, export_job_status, index_status,
// open_external_link, open_output_folder, track_event, app_info) run inside `dispatch`, on the
// main thread, and have replied when it returns. The others are tasks of the dispatcher's own
// runtime: a bounded set of worker threads runs the tasks (argument reading, trace lines, title
// changes, replies, and the pickers, which block a worker while their dialog is open), and a
// bounded blocking pool runs each task's one service call, so that no archive operation runs on
// the main thread or holds a worker while it runs. Every exception is caught at the top of the
// task or call that raised it and answered as an internal error; every call gets exactly one
// reply. Opening and closing the archive take effect one at a time, in the order the page sent
// them: each waits until the one before it has answered, so the archive the page was last told
// of is the one open, and the window title agrees.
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
#include <optional>
#include <string>

#include "service/session/service.hpp"
#include "shell/commands/page_call.hpp"
#include "shell/commands/platform.hpp"
#include "shell/commands/trace.hpp"

namespace shell {

struct CommandEntry;

/// What a test under automation may ask of the commands: the open of this one archive path is held
/// for `kHeldOpen` before it starts, as a slow disk would hold it.
inline constexpr std::chrono::seconds kHeldOpen{3};

struct CommandSeams {
  std::optional<std::string> slow_open_path;
  /// Every item view is held back by this long, so that a test can act while the next loads.
  std::chrono::milliseconds view_delay{0};
};

class Dispatcher {
 public:
  Dispatcher(std::shared_ptr<service::Service> service, Platform& platform, Trace& trace, CommandSeams seams = {});
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  /// Shuts down (see `shutdown`) and joins the runtime's threads.
  ~Dispatcher();

  /// shell::Dispatcher::dispatch
  ///
  /// Main thread. Takes a call whose name is one of the table's commands, byte for byte, and returns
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
  /// Queues an open or a close behind those sent before it (see TurnQueue).
  void dispatch_in_turn(const CommandEntry& entry, PageCall&& call);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
