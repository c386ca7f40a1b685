// command_table.cpp - the command names and the lookup.
#include "commands/command_table.hpp"

#include <array>

#include "commands/archive_commands.hpp"
#include "commands/picker_commands.hpp"
#include "commands/sync_commands.hpp"

namespace shell {

namespace {

// The order is left at its default, Free, so calls made through these entries may overlap and
// finish in a different order from the one they were sent in.
constexpr CommandEntry async_command(std::string_view name, void (*body)(CommandContext&, CommandCall&, TaskTicket&)) {
  return CommandEntry{name, CommandMode::Async, nullptr, body};
}

// The dispatcher tests the order before the mode, so these entries go through its turn queue and
// start only when their turn comes.
constexpr CommandEntry in_turn_command(std::string_view name,
                                       void (*body)(CommandContext&, CommandCall&, TaskTicket&)) {
  return CommandEntry{name, CommandMode::Async, nullptr, body, CommandOrder::InTurn};
}

constexpr CommandEntry sync_command(std::string_view name, void (*body)(CommandContext&, CommandCall&)) {
  return CommandEntry{name, CommandMode::Sync, body, nullptr};
}

// Opening and closing are the two entries run in turn, and they share one queue: a close sent
// after an open waits until that open has been answered.
constexpr std::array kCommands{
    async_command("pick_archive_file", pick_archive_file_command),
    in_turn_command("open_archive", open_archive_command),
    in_turn_command("close_archive", close_archive_command),
    async_command("list_messages", list_messages_command),
    async_command("get_message", get_message_command),
    async_command("save_attachment", save_attachment_command),
    async_command("export_message_eml", export_message_eml_command),
    async_command("search", search_command),
    async_command("start_export", start_export_command),
    async_command("pick_export_folder", pick_export_folder_command),
    sync_command("cancel_export_job", cancel_export_job_command),
    sync_command("export_job_status", export_job_status_command),
    sync_command("index_status", index_status_command),
    sync_command("open_external_link", open_external_link_command),
    sync_command("open_output_folder", open_output_folder_command),
    sync_command("track_event", track_event_command),
    sync_command("app_info", app_info_command),
};

}  // namespace

std::span<const CommandEntry> command_table() noexcept { return kCommands; }

// The returned pointer refers to an element of a constant array with static lifetime, so the
// dispatcher can keep a reference to the entry in queued work.
const CommandEntry* find_command(std::string_view name) noexcept {
  for (const CommandEntry& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace shell
