// file_drop.hpp - file drops on the view, turned into the page's four drag events.
//
// Only drags from outside the window that offer file locations ("text/uri-list") are taken; any
// other drag (text, or a drag inside the page) is left to the webview. A taken drag never reaches
// the webview's own handling, so the view never navigates to a dropped file. GTK reports a leave
// right before a drop, so a leave is held back until the loop is idle and dropped when a drop
// followed it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace shell::gtk {

class FileDrop {
 public:
  /// Receives "drag-enter", "drag-over", "drag-drop" or "drag-leave" with its JSON payload.
  using Emit = std::function<void(std::string_view name, const std::string& payload)>;

  FileDrop(WebKitWebView* view, Emit emit);
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;
  /// Disconnects from the view, which may outlive this object.
  ~FileDrop();

 private:
  static gboolean on_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void on_leave(GtkWidget* widget, GdkDragContext* drag, guint time, gpointer self);
  static gboolean on_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void on_data(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data, guint info,
                      guint time, gpointer self);
  static gboolean on_idle_leave(gpointer self);
  [[nodiscard]] bool offers_files(GtkWidget* widget, GdkDragContext* drag) const;
  void reset();

  WebKitWebView* view_;  // borrowed: the window owns it
  Emit emit_;
  GtkTargetList* file_targets_;
  bool taking_ = false;    // the current drag offers files and is ours
  bool dropping_ = false;  // a drop is waiting for its data
  int x_ = -1;
  int y_ = -1;
  guint leave_source_ = 0;
};

}  // namespace shell::gtk
