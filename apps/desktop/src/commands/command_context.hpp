// command_context.hpp - what every command body is given: the shared service, the platform, the
// trace and the runtime, and the call it answers.
//
// The context belongs to the dispatcher and outlives every task (the dispatcher waits for them
// before it goes). A body takes its arguments in its own order: `window` and `app` are the
// platform and always there, `svc` is `service_argument`, and every other key is read from the
// call's argument object; the first that cannot be taken refuses the call with a plain string.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "commands/answer.hpp"
#include "commands/runtime.hpp"
#include "service/session/service.hpp"
#include "shell/bridge/command_args.hpp"
#include "shell/commands/dispatcher.hpp"
#include "shell/commands/platform.hpp"
#include "shell/commands/trace.hpp"

namespace shell {

struct CommandContext {
  /// Null when the shell has no service to give (every command that needs it is refused).
  std::shared_ptr<service::Service> service;
  Platform& platform;
  const Trace& trace;
  Runtime& runtime;
  CommandSeams seams;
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

/// Readers of one argument each, for `take_arguments`.
[[nodiscard]] inline auto svc_argument(const CommandContext& context, std::string_view command) {
  return [&context, command](const CommandArgs&) { return service_argument(context, command); };
}
[[nodiscard]] inline auto text_argument(std::string_view key) {
  return [key](const CommandArgs& args) { return args.text(key); };
}
[[nodiscard]] inline auto count_argument(std::string_view key) {
  return [key](const CommandArgs& args) { return args.count(key); };
}
[[nodiscard]] inline auto count_list_argument(std::string_view key) {
  return [key](const CommandArgs& args) { return args.count_list(key); };
}

/// shell::take_arguments
///
/// Takes the arguments in the order of `reads`; all their values, or none after refusing the
/// call with the first refusal (the arguments after it are not read).
template <typename Read, typename... Rest>
[[nodiscard]] auto take_arguments(CommandCall& call, Read read, Rest... rest)
    -> std::optional<std::tuple<typename std::invoke_result_t<Read, const CommandArgs&>::value_type,
                                typename std::invoke_result_t<Rest, const CommandArgs&>::value_type...>> {
  auto value = read(call.args);
  if (!value) {
    call.answer.refuse_text(value.error());
    return std::nullopt;
  }
  if constexpr (sizeof...(Rest) == 0) {
    return std::tuple(std::move(*value));
  } else {
    auto others = take_arguments(call, rest...);
    if (!others) return std::nullopt;
    return std::tuple_cat(std::tuple(std::move(*value)), std::move(*others));
  }
}

}  // namespace shell
