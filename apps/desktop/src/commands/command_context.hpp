// command_context.hpp - what every command body is given: the shared service, the platform, the
// trace and the runtime, and the call it answers.
//
// The context belongs to the dispatcher and outlives every task (the dispatcher waits for them
// before it goes). A body takes its arguments in its own order: `window` and `app` are the
// platform and always there, `svc` is `service_argument`, and every other key is read from the
// call's argument object; the first that cannot be taken refuses the call with a plain string.
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "commands/answer.hpp"
#include "commands/runtime.hpp"
#include "service/session/service.hpp"
#include "shell/bridge/command_args.hpp"
#include "shell/commands/platform.hpp"
#include "shell/commands/trace.hpp"

namespace shell {

struct CommandContext {
  /// Null when the shell has no service to give (every command that needs it is refused).
  std::shared_ptr<service::Service> service;
  Platform& platform;
  const Trace& trace;
  Runtime& runtime;
};

/// One page call on its way through a body: its name (one of the table's), its arguments and
/// its reply.
struct CommandCall {
  std::string_view command;
  CommandArgs args;
  Answer answer;
};

/// The `svc` argument: one more reference to the service, or the refusal when there is none.
[[nodiscard]] std::expected<std::shared_ptr<service::Service>, Refusal> service_argument(const CommandContext& context,
                                                                                         std::string_view command);

}  // namespace shell
