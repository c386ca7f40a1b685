// picker_commands.cpp - the two pickers: one walk over the dialog's outcome, with each picker's
// texts and trace lines.
#include "commands/picker_commands.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "service/errors/internal_error.hpp"
#include "shell/bridge/window_title.hpp"
#include "text/json_writer.hpp"
#include "text/utf8.hpp"

namespace shell {

namespace {

/// What differs between the two pickers. An absent trace text is a step that writes no line.
struct PickerTexts {
  PickerKind kind;
  std::string_view shown;
  std::string_view cancelled;
  /// Formats the reason of a choice that is no local path.
  std::optional<std::string_view> non_local_trace;
  std::string_view non_local_message;
  /// Formats the display name of the chosen path.
  std::optional<std::string_view> chosen_trace;
  std::string_view not_text_message;
};

constexpr PickerTexts kArchiveFile{
    .kind = PickerKind::ArchiveFile,
    .shown = "pick_archive_file: native open dialog shown",
    .cancelled = "pick_archive_file: dialog closed without returning a file",
    .non_local_trace = "pick_archive_file: dialog returned a non-file location: {}",
    .non_local_message = "The chosen item is not a file on this computer: {}",
    .chosen_trace = "pick_archive_file: dialog returned “{}”",
    .not_text_message =
        "The file's location contains characters this app cannot pass on. Move or rename the file and try again.",
};

constexpr PickerTexts kExportFolder{
    .kind = PickerKind::ExportFolder,
    .shown = "pick_export_folder: native folder dialog shown",
    .cancelled = "pick_export_folder: dialog closed without a folder",
    .non_local_trace = std::nullopt,
    .non_local_message = "The chosen item is not a folder on this computer: {}",
    .chosen_trace = std::nullopt,
    .not_text_message = "The folder's location contains characters this app cannot pass on. Choose another folder.",
};

void pick(CommandContext& context, CommandCall& call, const PickerTexts& texts) {
  context.trace.point([&] { return std::string(texts.shown); });
  const PickOutcome outcome = context.platform.pick(texts.kind);

  if (std::holds_alternative<PickCancelled>(outcome)) {
    context.trace.point([&] { return std::string(texts.cancelled); });
    return call.answer.resolve("null");
  }
  if (const auto* non_local = std::get_if<PickedNonLocal>(&outcome)) {
    if (texts.non_local_trace) {
      context.trace.point([&] { return fmt::format(fmt::runtime(*texts.non_local_trace), non_local->reason); });
    }
    return call.answer.refuse(
        service::internal_error(fmt::format(fmt::runtime(texts.non_local_message), non_local->reason)));
  }

  // On Linux a path is bytes; the page can carry it back unchanged only when they are UTF-8.
  const std::string& path = std::get<std::filesystem::path>(outcome).native();
  if (texts.chosen_trace) {
    context.trace.point([&] { return fmt::format(fmt::runtime(*texts.chosen_trace), display_file_name(path)); });
  }
  if (!text::utf8::is_valid(path)) {
    return call.answer.refuse(service::internal_error(std::string(texts.not_text_message)));
  }
  call.answer.resolve(text::json_string(path));
}

}  // namespace

void pick_archive_file_command(CommandContext& context, CommandCall& call, TaskTicket& /*ticket*/) {
  pick(context, call, kArchiveFile);
}

void pick_export_folder_command(CommandContext& context, CommandCall& call, TaskTicket& /*ticket*/) {
  pick(context, call, kExportFolder);
}

}  // namespace shell
