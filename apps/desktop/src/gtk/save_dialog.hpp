// save_dialog.hpp - the page's save-file dialog ("plugin:dialog|save").
//
// Takes {options: {defaultPath?, filters?: [{name, extensions}]}} and answers with the chosen path
// as a JSON string, or null when the user cancels; it writes nothing. Malformed options are
// refused with a plain string; a choice that cannot travel as UTF-8 text is refused with a
// sentence the page shows. A scripted path (automation only, see LaunchOptions) is the answer at
// once, after the options have been checked, and no dialog is shown.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/commands/page_call.hpp"

namespace shell::gtk {

/// Most filters, and extensions of one filter, that the dialog takes.
inline constexpr std::size_t kMaxSaveFilters = 32;
/// Longest name, extension or proposed path of the options.
inline constexpr std::size_t kMaxSaveOptionText = 4096;

void show_save_dialog(GtkWindow* parent, std::string_view arguments, std::unique_ptr<PageReply> reply,
                      const std::optional<std::filesystem::path>& scripted_path = std::nullopt);

}  // namespace shell::gtk
