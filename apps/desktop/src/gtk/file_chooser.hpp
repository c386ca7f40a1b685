// file_chooser.hpp - the native file dialogs: open a PST file, choose a folder, save a file.
//
// Each dialog is a GtkFileChooserNative parented to the window (the portal's dialog where the
// desktop has one), shown without blocking the loop; its outcome is handed to a callback once.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/commands/platform.hpp"

namespace shell::gtk {

/// A named filter of file name patterns ("*.pst").
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

struct ChooserRequest {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::vector<FileFilter> filters;
  /// Save dialogs only: the proposed folder and name.
  std::string folder;
  std::string name;
};

/// Shows the dialog; `done` receives what was chosen, once. Returns the dialog, which the caller
/// may close early with `abandon_chooser` (`done` is then never called). Main thread only.
GtkFileChooserNative* show_chooser(GtkWindow* parent, const ChooserRequest& request,
                                   std::function<void(PickOutcome)> done);

/// Closes a dialog that `show_chooser` showed and that has not answered yet.
void abandon_chooser(GtkFileChooserNative* dialog);

/// The dialog of a picker: one PST file ("Outlook data file (PST)": *.pst, *.PST) or one folder.
[[nodiscard]] ChooserRequest picker_request(PickerKind kind);

}  // namespace shell::gtk
