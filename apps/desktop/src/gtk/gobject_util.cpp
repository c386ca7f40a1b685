// gobject_util.cpp - the one way work reaches the main loop from other threads.
#include "gtk/gobject_util.hpp"

namespace shell::gtk {

void post_to_main(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {  // NOLINT(bugprone-empty-catch): a queued task never ends the loop
        }
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace shell::gtk
