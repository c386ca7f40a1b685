// command_table.hpp - the command names, each with its mode and its body.
//
// A name is found by comparing it whole, byte for byte and case-sensitively, with the table's
// names: no trimming, no case folding, no prefixes, no aliases.
#pragma once

#include <span>
#include <string_view>

#include "commands/command_context.hpp"
#include "commands/runtime.hpp"

namespace shell {

enum class CommandMode { Sync, Async };

/// Whether a call may run beside the others, or takes effect only after every call of its kind
/// sent before it (the calls that replace the open archive).
enum class CommandOrder { Free, InTurn };

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  /// Set for a synchronous command; runs on the main thread inside the dispatcher.
  void (*sync_body)(CommandContext&, CommandCall&);
  /// Set for an asynchronous command; runs on a worker thread.
  void (*async_body)(CommandContext&, CommandCall&, TaskTicket&);
  CommandOrder order = CommandOrder::Free;
};

/// Every command, in the order the page's interface lists them.
[[nodiscard]] std::span<const CommandEntry> command_table() noexcept;

/// The entry whose name is exactly `name`, or null.
[[nodiscard]] const CommandEntry* find_command(std::string_view name) noexcept;

}  // namespace shell
