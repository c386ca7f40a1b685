// command_context.cpp - the `svc` argument.
#include "commands/command_context.hpp"

#include <fmt/format.h>

namespace shell {

std::expected<std::shared_ptr<service::Service>, Refusal> service_argument(const CommandContext& context,
                                                                           std::string_view command) {
  if (!context.service) {
    return std::unexpected(fmt::format("state not managed for field `svc` on command `{}`", command));
  }
  // Copying the pointer gives the caller its own share, so the service stays alive for as long as
  // a closure on the blocking pool holds it.
  return context.service;
}

}  // namespace shell
