// gobject_util.hpp - typed signal connection and GObject references without C casts.
//
// GLib's own macros cast in C style; these small templates say the same with C++ casts, so the
// GTK code compiles under the project's warnings.
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

namespace shell::gtk {

/// Connects the function `handler` (a plain function matching the signal) to `signal`.
template <typename Handler>
gulong connect(gpointer instance, const char* signal, Handler* handler, gpointer data) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data, nullptr,
                               static_cast<GConnectFlags>(0));
}

/// Casts a GObject-derived pointer to another type of its hierarchy.
template <typename To, typename From>
To* as(From* from) {
  return reinterpret_cast<To*>(from);
}

/// Owns one GObject reference.
template <typename T>
class Ref {
 public:
  Ref() = default;
  /// Takes over a reference the caller owns (a "transfer full" result).
  explicit Ref(T* owned) : object_(owned) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }

  /// A new reference to a borrowed object.
  [[nodiscard]] static Ref share(T* borrowed) {
    if (borrowed != nullptr) g_object_ref(borrowed);
    return Ref(borrowed);
  }
  [[nodiscard]] T* get() const noexcept { return object_; }
  [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }
  void reset() noexcept {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

/// Queues `task` to run on the main loop, from any thread; never runs it in the caller.
void post_to_main(std::function<void()> task);

}  // namespace shell::gtk
