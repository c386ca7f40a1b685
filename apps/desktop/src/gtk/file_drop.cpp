// file_drop.cpp - the GTK drag signals of the view, answered before the webview's own handlers.
#include "gtk/file_drop.hpp"

#include <cstdio>
#include <vector>

#include "gtk/gobject_util.hpp"
#include "shell/host/dropped_paths.hpp"

namespace shell::gtk {
namespace {

// Takes file drags from other applications away from the webview and turns them into events for
// the page. Motion decides whether a drag is wanted and announces it; a drop requests the data,
// and its arrival ends the drag. GTK signals a leave before a drop as well, so a leave is held
// until the loop is idle and sent only if no drop followed. The handlers share the state of one
// drag at a time.
constexpr guint kUriListInfo = 1;

}  // namespace

FileDrop::FileDrop(WebKitWebView* view, Emit emit)
    : view_(view), emit_(std::move(emit)), file_targets_(gtk_target_list_new(nullptr, 0)) {
  gtk_target_list_add_uri_targets(file_targets_, kUriListInfo);
  connect(view_, "drag-motion", &FileDrop::on_motion, this);
  connect(view_, "drag-leave", &FileDrop::on_leave, this);
  connect(view_, "drag-drop", &FileDrop::on_drop, this);
  connect(view_, "drag-data-received", &FileDrop::on_data, this);
}

FileDrop::~FileDrop() {
  // The handlers and the idle source both hold a raw `this`, so both must be gone before the
  // object is.
  g_signal_handlers_disconnect_matched(view_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  if (leave_source_ != 0) g_source_remove(leave_source_);
  gtk_target_list_unref(file_targets_);
}

bool FileDrop::offers_files(GtkWidget* widget, GdkDragContext* drag) const {
  // A source widget is known only for drags begun inside this application; those are left to the
  // webview.
  return gtk_drag_get_source_widget(drag) == nullptr &&
         gtk_drag_dest_find_target(widget, drag, file_targets_) != GDK_NONE;
}

void FileDrop::reset() {
  taking_ = false;
  dropping_ = false;
  // No real position is -1, so the first motion of the next drag always counts as a move, even at
  // (0, 0).
  x_ = -1;
  y_ = -1;
}

gboolean FileDrop::on_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self) {
  auto* drop = static_cast<FileDrop*>(self);
  if (!drop->taking_ && !drop->offers_files(widget, drag)) return FALSE;
  if (drop->leave_source_ != 0) {  // the drag came back before the held leave went out
    g_source_remove(drop->leave_source_);
    drop->leave_source_ = 0;
  }
  if (!drop->taking_) {
    drop->taking_ = true;
    drop->emit_("drag-enter", drop_payload({}, x, y));
  }
  // A first motion at (10, 20) sends drag-enter and then drag-over; a second one at the same point
  // sends nothing, but still reports the copy action below.
  if (x != drop->x_ || y != drop->y_) {
    drop->x_ = x;
    drop->y_ = y;
    drop->emit_("drag-over", drop_payload({}, x, y));
  }
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  return TRUE;
}

void FileDrop::on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer self) {
  auto* drop = static_cast<FileDrop*>(self);
  if (!drop->taking_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (drop->leave_source_ == 0) drop->leave_source_ = g_idle_add(&FileDrop::on_idle_leave, drop);
}

gboolean FileDrop::on_idle_leave(gpointer self) {
  auto* drop = static_cast<FileDrop*>(self);
  drop->leave_source_ = 0;
  // On a drop, on_drop has set dropping_ by the time this runs, so the held leave stays unsent and
  // on_data ends the drag instead.
  if (drop->taking_ && !drop->dropping_) {
    drop->reset();
    drop->emit_("drag-leave", "null");
  }
  return G_SOURCE_REMOVE;
}

gboolean FileDrop::on_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self) {
  auto* drop = static_cast<FileDrop*>(self);
  if (!drop->taking_) return FALSE;
  drop->dropping_ = true;
  // Kept for on_data, which reports the place of the drop from here and ignores the coordinates it
  // is given.
  drop->x_ = x;
  drop->y_ = y;
  gtk_drag_get_data(widget, drag, gtk_drag_dest_find_target(widget, drag, drop->file_targets_), time);
  return TRUE;
}

void FileDrop::on_data(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint time,
                       gpointer self) {
  auto* drop = static_cast<FileDrop*>(self);
  // Data that no drop of ours asked for passes on to the webview's own handler.
  if (!drop->dropping_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(data); list != nullptr) {
    // URIs beyond kMaxDroppedPaths are left out, which bounds the work one drop can cause.
    for (gchar** uri = list; *uri != nullptr && uris.size() < kMaxDroppedPaths; ++uri) uris.emplace_back(*uri);
    g_strfreev(list);
  }
  gtk_drag_finish(drag, TRUE, FALSE, time);
  // Copied before reset() puts both back to -1; the event below needs the place of the drop.
  const int x = drop->x_;
  const int y = drop->y_;
  drop->reset();
  const DroppedPaths dropped = dropped_paths(uris);
  for (const std::string& path : dropped.not_utf8) {
    std::fprintf(stderr, "quillmere: the dropped file %s was not opened: its path is not UTF-8 text\n", path.c_str());
  }
  // With no usable path the page still gets an end to the drag it was told about, in the form of a
  // leave.
  if (dropped.paths.empty()) {
    drop->emit_("drag-leave", "null");
    return;
  }
  drop->emit_("drag-drop", drop_payload(dropped.paths, x, y));
}

}  // namespace shell::gtk
