// gtk_platform.cpp - queues events, titles and dialogs to the main loop; launches the opener.
#include "shell/gtk/gtk_platform.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "gtk/file_chooser.hpp"
#include "gtk/gobject_util.hpp"
#include "shell/gtk/page_window.hpp"

namespace shell {

// Carries events, titles and file picks from callers to the GTK main loop, and hands locations to
// the desktop's default handler. Events and titles are queued and forgotten, while pick stores a
// promise under an id, queues show_pick and blocks until finish_pick or detach answers it. Whoever
// removes the entry from picks_ under the mutex answers its promise, so it is answered once. After
// detach, picks without a scripted answer are cancelled at once until attach runs again.
GtkPlatform::GtkPlatform(std::string package_version, ScriptedPicks scripted)
    : package_version_(std::move(package_version)), scripted_(std::move(scripted)) {}

GtkPlatform::~GtkPlatform() { detach(); }

void GtkPlatform::attach(PageWindow* window) {
  window_ = window;
  detached_ = false;
}

void GtkPlatform::detach() {
  window_ = nullptr;
  std::map<std::uint64_t, PendingPick> pending;
  {
    // Setting the flag and taking the map in one locked step leaves no gap in which pick could add
    // an entry that nobody cancels.
    const std::lock_guard lock(picks_mutex_);
    detached_ = true;
    pending.swap(picks_);
  }
  for (auto& [id, pick] : pending) {
    if (pick.dialog != nullptr) gtk::abandon_chooser(pick.dialog);
    pick.answer.set_value(PickCancelled{});
  }
}

void GtkPlatform::emit(std::string_view name, std::string payload) {
  if (detached_) return;
  gtk::post_to_main([this, event = std::string(name), payload = std::move(payload)] {
    // window_ is read when the task runs, as detach may have cleared it since the event was
    // queued.
    if (window_ != nullptr) window_->deliver_event(event, payload);
  });
}

void GtkPlatform::set_title(std::string title) {
  if (detached_) return;
  gtk::post_to_main([this, title = std::move(title)] {
    if (window_ != nullptr) window_->set_title(title);
  });
}

std::expected<void, std::string> GtkPlatform::open_uri(std::string_view uri) {
  // GIO starts the default handler of the scheme from its desktop entry, with the location as
  // one argument: no shell ever sees it.
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(uri).c_str(), nullptr, &error) == FALSE) {
    std::string message = error != nullptr ? error->message : "no handler";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(message));
  }
  return {};
}

std::expected<void, std::string> GtkPlatform::open_folder(const std::filesystem::path& folder) {
  gtk::Ref<GFile> file(g_file_new_for_path(folder.c_str()));
  char* uri = g_file_get_uri(file.get());
  auto opened = open_uri(uri);
  g_free(uri);
  return opened;
}

PickOutcome GtkPlatform::pick(PickerKind kind) {
  const auto& scripted = kind == PickerKind::ArchiveFile ? scripted_.archive_file : scripted_.export_folder;
  if (scripted) return *scripted;
  std::future<PickOutcome> answer;
  std::uint64_t id = 0;
  {
    const std::lock_guard lock(picks_mutex_);
    if (detached_) return PickCancelled{};
    id = next_pick_++;
    answer = picks_[id].answer.get_future();
  }
  gtk::post_to_main([this, id, kind] { show_pick(id, kind); });
  // show_pick needs the main loop to run, so a caller on the loop's own thread would wait here for
  // ever.
  return answer.get();
}

void GtkPlatform::show_pick(std::uint64_t id, PickerKind kind) {
  {
    const std::lock_guard lock(picks_mutex_);
    if (!picks_.contains(id)) return;
  }
  GtkWindow* parent = window_ != nullptr ? window_->gtk_window() : nullptr;
  // The mutex is free during this call because the callback reaches finish_pick, which locks it
  // too.
  GtkFileChooserNative* dialog = gtk::show_chooser(
      parent, gtk::picker_request(kind), [this, id](PickOutcome outcome) { finish_pick(id, std::move(outcome)); });
  const std::lock_guard lock(picks_mutex_);
  // The pick may be answered already, so the entry is looked up again before the dialog is stored
  // for detach.
  if (auto found = picks_.find(id); found != picks_.end()) found->second.dialog = dialog;
}

void GtkPlatform::finish_pick(std::uint64_t id, PickOutcome outcome) {
  std::optional<PendingPick> pick;
  {
    const std::lock_guard lock(picks_mutex_);
    auto node = picks_.extract(id);
    if (!node.empty()) pick.emplace(std::move(node.mapped()));
  }
  if (pick) pick->answer.set_value(std::move(outcome));
}

}  // namespace shell
