// file_chooser.cpp - builds and shows one native dialog and reports its choice once.
#include "gtk/file_chooser.hpp"

#include <memory>
#include <utility>

#include "gtk/gobject_util.hpp"

namespace shell::gtk {
namespace {

// Shows a native dialog without blocking and passes its result to a callback. The callback sits in
// a heap object owned by the signal connection; a response moves it out, works out the outcome,
// releases the dialog and only then calls it. Abandoning a dialog releases it without a response,
// so the callback is freed uncalled. After either ending the dialog pointer must not be used
// again.
struct PendingChooser {
  std::function<void(PickOutcome)> done;
};

PickOutcome outcome_of(GtkFileChooser* chooser, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return PickCancelled{};
  Ref<GFile> file(gtk_file_chooser_get_file(chooser));
  if (file.get() == nullptr) return PickCancelled{};
  char* path = g_file_get_path(file.get());
  // A choice can exist without having a local path; it is reported as such, so the caller can tell
  // it from a cancelled dialog.
  if (path == nullptr) return PickedNonLocal{"URL is not a valid path"};
  std::filesystem::path chosen(path);
  g_free(path);
  return chosen;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Moved out first, since releasing the dialog below may free the object behind `data`. The empty
  // function left behind also means a repeated response would call nothing.
  auto done = std::exchange(static_cast<PendingChooser*>(data)->done, {});
  PickOutcome outcome = outcome_of(as<GtkFileChooser>(dialog), response);
  gtk_native_dialog_destroy(dialog);
  g_object_unref(dialog);  // the last reference: frees `data` with the handler
  if (done) done(std::move(outcome));
}

}  // namespace

GtkFileChooserNative* show_chooser(GtkWindow* parent, const ChooserRequest& request,
                                   std::function<void(PickOutcome)> done) {
  const bool saving = request.action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parent, request.action, nullptr, nullptr);
  auto* chooser = as<GtkFileChooser>(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  // Keeps locations without a local path selectable; outcome_of then reports such a choice as
  // PickedNonLocal.
  gtk_file_chooser_set_local_only(chooser, FALSE);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    if (!request.name.empty()) gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  }
  for (const FileFilter& wanted : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const std::string& pattern : wanted.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  auto* pending = new PendingChooser{std::move(done)};
  // The destroy notify is the one place that deletes `pending`: it runs when the handler goes away
  // with the dialog, whether the dialog was answered or abandoned.
  g_signal_connect_data(
      dialog, "response", reinterpret_cast<GCallback>(&on_response), pending,
      [](gpointer data, GClosure*) { delete static_cast<PendingChooser*>(data); }, static_cast<GConnectFlags>(0));
  gtk_native_dialog_set_modal(as<GtkNativeDialog>(dialog), TRUE);
  gtk_native_dialog_show(as<GtkNativeDialog>(dialog));
  return dialog;
}

ChooserRequest picker_request(PickerKind kind) {
  if (kind == PickerKind::ExportFolder) return ChooserRequest{GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, {}, {}};
  // Patterns are matched with regard to case, which is why both spellings are listed.
  return ChooserRequest{GTK_FILE_CHOOSER_ACTION_OPEN, {{"Outlook data file (PST)", {"*.pst", "*.PST"}}}, {}, {}};
}

}  // namespace shell::gtk

namespace shell::gtk {

// Valid only while the dialog is unanswered: on_response gives up the same reference, so calling
// this afterwards would release it twice.
void abandon_chooser(GtkFileChooserNative* dialog) {
  gtk_native_dialog_hide(as<GtkNativeDialog>(dialog));
  gtk_native_dialog_destroy(as<GtkNativeDialog>(dialog));
  g_object_unref(dialog);
}

}  // namespace shell::gtk
