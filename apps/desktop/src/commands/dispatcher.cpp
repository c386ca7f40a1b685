// dispatcher.cpp - looking a call up, running it in its mode, and the runtime's life.
#include "shell/commands/dispatcher.hpp"

#include <fmt/format.h>

#include "commands/answer.hpp"
#include "commands/command_context.hpp"
#include "commands/command_table.hpp"
#include "commands/runtime.hpp"

namespace shell {

namespace {

std::string closing_refusal(std::string_view command) {
  return fmt::format("command {} refused: the application is closing", command);
}

}  // namespace

struct Dispatcher::Impl {
  Impl(std::shared_ptr<service::Service> service, Platform& platform, Trace& trace,
       std::chrono::milliseconds view_delay)
      : runtime(kWorkerThreads, kBlockingThreads, kMaxTasksInFlight),
        context{std::move(service), platform, trace, runtime, view_delay} {}

  Runtime runtime;
  CommandContext context;
};

Dispatcher::Dispatcher(std::shared_ptr<service::Service> service, Platform& platform, Trace& trace,
                       std::chrono::milliseconds view_delay)
    : impl_(std::make_unique<Impl>(std::move(service), platform, trace, view_delay)) {}

Dispatcher::~Dispatcher() { shutdown(); }

bool Dispatcher::dispatch(PageCall&& call) {
  const CommandEntry* entry = find_command(call.command);
  if (entry == nullptr) return false;

  CommandCall taken{entry->name, CommandArgs::from_json(entry->name, call.arguments), Answer(std::move(call.reply))};
  if (impl_->runtime.stopping()) {
    taken.answer.refuse_text(closing_refusal(entry->name));
    return true;
  }
  if (entry->mode == CommandMode::Sync) {
    try {
      entry->sync_body(impl_->context, taken);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the unanswered call is refused as it goes
    }
    return true;
  }

  auto ticket = impl_->runtime.admit();
  if (!ticket) {
    taken.answer.refuse_text(ticket.error() == Runtime::Refused::Stopping
                                 ? closing_refusal(entry->name)
                                 : fmt::format("command {} refused: too many commands are running", entry->name));
    return true;
  }
  impl_->runtime.spawn(std::move(*ticket),
                       [context = &impl_->context, body = entry->async_body,
                        taken = std::move(taken)](TaskTicket& held) mutable { body(*context, taken, held); });
  return true;
}

void Dispatcher::shutdown() { impl_->runtime.stop_and_wait(); }

}  // namespace shell
