// dispatcher.cpp - looking a call up, running it in its mode, and the runtime's life.
#include "shell/commands/dispatcher.hpp"

#include <fmt/format.h>

#include "commands/answer.hpp"
#include "commands/command_context.hpp"
#include "commands/command_table.hpp"
#include "commands/runtime.hpp"
#include "commands/turn_queue.hpp"

namespace shell {

namespace {

std::string closing_refusal(std::string_view command) {
  return fmt::format("command {} refused: the application is closing", command);
}

/// A reply that holds its call's turn until the page has been answered (or the call dropped), so
/// the next call in turn sees everything this one did, its window title included.
class TurnReply final : public PageReply {
 public:
  TurnReply(std::unique_ptr<PageReply> reply, Turn turn) : reply_(std::move(reply)), turn_(std::move(turn)) {}
  void resolve(std::string json) override { reply_->resolve(std::move(json)); }
  void reject(std::string json) override { reply_->reject(std::move(json)); }

 private:
  std::unique_ptr<PageReply> reply_;
  Turn turn_;
};

}  // namespace

struct Dispatcher::Impl {
  Impl(std::shared_ptr<service::Service> service, Platform& platform, Trace& trace, CommandSeams seams)
      : runtime(kWorkerThreads, kBlockingThreads, kMaxTasksInFlight),
        context{std::move(service), platform, trace, runtime, std::move(seams)} {}

  Runtime runtime;
  CommandContext context;
  TurnQueue turns;
};

Dispatcher::Dispatcher(std::shared_ptr<service::Service> service, Platform& platform, Trace& trace, CommandSeams seams)
    : impl_(std::make_unique<Impl>(std::move(service), platform, trace, std::move(seams))) {}

Dispatcher::~Dispatcher() { shutdown(); }

bool Dispatcher::dispatch(PageCall&& call) {
  const CommandEntry* entry = find_command(call.command);
  if (entry == nullptr) return false;

  if (entry->order == CommandOrder::InTurn) {
    dispatch_in_turn(*entry, std::move(call));
    return true;
  }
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

void Dispatcher::dispatch_in_turn(const CommandEntry& entry, PageCall&& call) {
  // Admitted now, so a refusal is as immediate as for any other call; the task waits for its turn
  // with its ticket held, and shutdown waits for it too.
  auto ticket = impl_->runtime.admit();
  if (!ticket) {
    Answer(std::move(call.reply))
        .refuse_text(ticket.error() == Runtime::Refused::Stopping
                         ? closing_refusal(entry.name)
                         : fmt::format("command {} refused: too many commands are running", entry.name));
    return;
  }
  impl_->turns.enqueue([impl = impl_.get(), &entry, ticket = std::move(*ticket),
                        args = CommandArgs::from_json(entry.name, call.arguments),
                        reply = std::move(call.reply)](Turn turn) mutable {
    CommandCall taken{entry.name, std::move(args),
                      Answer(std::make_unique<TurnReply>(std::move(reply), std::move(turn)))};
    impl->runtime.spawn(std::move(ticket),
                        [context = &impl->context, body = entry.async_body,
                         taken = std::move(taken)](TaskTicket& held) mutable { body(*context, taken, held); });
  });
}

void Dispatcher::shutdown() { impl_->runtime.stop_and_wait(); }

}  // namespace shell
