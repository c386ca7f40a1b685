// page_window.cpp - builds the window and its webview, and routes the page's calls.
#include "shell/gtk/page_window.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <optional>

#include "gtk/asset_scheme.hpp"
#include "gtk/file_drop.hpp"
#include "gtk/gobject_util.hpp"
#include "gtk/save_dialog.hpp"
#include "gtk/script_reply.hpp"
#include "shell/host/bridge_script.hpp"
#include "shell/host/dropped_paths.hpp"
#include "shell/host/page_navigation.hpp"
#include "shell/host/page_permissions.hpp"
#include "text/json_writer.hpp"

namespace shell {
namespace {

using gtk::as;
using gtk::connect;
using gtk::Ref;

/// Longest command name and argument text a page call may carry.
constexpr std::size_t kMaxCommandName = 256;
// The product is 67,108,864 bytes, counted in the converted UTF-8 text; a text of exactly that
// size still passes.
constexpr std::size_t kMaxArgumentBytes = std::size_t{64} * 1024 * 1024;

constexpr std::string_view kDropEvent = "drag-drop";

std::string value_text(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

/// The [key, command, arguments] triple the bridge script posts, all strings. A message without
/// the window's key comes from no bridge script of ours: from another frame of the view.
std::expected<std::pair<std::string, std::string>, std::string> read_message(JSCValue* message, std::string_view key) {
  constexpr std::string_view kNotOurs = "this frame may not call the application";
  if (!jsc_value_is_array(message)) return std::unexpected(std::string(kNotOurs));
  Ref<JSCValue> sent_key(jsc_value_object_get_property_at_index(message, 0));
  // The type is tested before the conversion, since converting an object to text would run its own
  // toString.
  if (!jsc_value_is_string(sent_key.get()) || value_text(sent_key.get()) != key) {
    return std::unexpected(std::string(kNotOurs));
  }
  Ref<JSCValue> command(jsc_value_object_get_property_at_index(message, 1));
  // A missing element reads as undefined, so an array that is too short fails the string test
  // below.
  Ref<JSCValue> arguments(jsc_value_object_get_property_at_index(message, 2));
  if (!jsc_value_is_string(command.get()) || !jsc_value_is_string(arguments.get())) {
    return std::unexpected(std::string("a page call must be [command, arguments]"));
  }
  std::string name = value_text(command.get());
  std::string text = value_text(arguments.get());
  if (name.size() > kMaxCommandName) return std::unexpected(std::string("the command name is too long"));
  if (text.size() > kMaxArgumentBytes) return std::unexpected("the arguments of " + name + " are too large");
  return std::pair{std::move(name), std::move(text)};
}

NavigationKind navigation_kind(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationKind::LinkFollowed;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationKind::FormSent;
    default:
      return NavigationKind::Other;
  }
}

/// The key as the page's key events name it, or none for a key the page has no name for here.
std::optional<KeyPress> key_press(const GdkEventKey& event) {
  KeyPress press;
  if (event.keyval == GDK_KEY_Escape) {
    press.key = "Escape";
  } else {
    const gunichar typed = gdk_keyval_to_unicode(event.keyval);
    // Keys without a character, such as F5, convert to 0 and fall under the first test with the
    // control characters; 0x7F is delete.
    if (typed < 0x20 || typed == 0x7F || g_unichar_validate(typed) == FALSE) return std::nullopt;
    std::array<gchar, 8> utf8{};
    // g_unichar_to_utf8 writes at most 6 bytes and no terminator, so the length comes from its
    // result: é (U+00E9) gives 2 bytes.
    press.key.assign(utf8.data(), static_cast<std::size_t>(g_unichar_to_utf8(typed, utf8.data())));
  }
  press.ctrl = (event.state & GDK_CONTROL_MASK) != 0;
  press.alt = (event.state & GDK_MOD1_MASK) != 0;
  press.shift = (event.state & GDK_SHIFT_MASK) != 0;
  press.meta = (event.state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0;
  return press;
}

}  // namespace

// Holds the state that the signal handlers share; they receive its address as self, so it must
// stay at one place on the heap while they are connected. Calls from the page arrive in
// on_page_message and go through read_message and route, while events go out through deliver.
// window and view turn null together when the window is destroyed, and deliver and
// PageWindow::set_title test for that. context is borrowed and must outlive this object.
struct PageWindow::Impl {
  const AppContext& context;
  LaunchOptions options;
  Hooks hooks;
  std::string bridge_key;
  Ref<WebKitWebContext> web_context;
  Ref<WebKitUserContentManager> content;
  GtkWidget* window = nullptr;    // owned by GTK as a toplevel until destroyed
  WebKitWebView* view = nullptr;  // a child of the window
  // Must go before the view does, since its destructor disconnects from the view.
  std::unique_ptr<gtk::FileDrop> drop;
  std::map<std::string, std::size_t, std::less<>> listened;  // event name -> listeners of the page
  bool automation_view_given = false;

  Impl(const AppContext& app, LaunchOptions launch, Hooks page_hooks)
      : context(app), options(std::move(launch)), hooks(std::move(page_hooks)) {}

  // Runs the event as a script in the page, unless the view is gone or the page has no listener
  // for that name. The result is not asked for, so a failing listener goes unnoticed here.
  void deliver(std::string_view name, std::string_view payload) {
    if (view == nullptr) return;
    const auto found = listened.find(name);
    // A count can stand at 0, since subscription keeps the entry after the last listener leaves.
    if (found == listened.end() || found->second == 0) return;
    const std::string script = event_script(name, payload);
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  void route(std::string command, std::string arguments, std::unique_ptr<PageReply> reply) {
    switch (page_call_access(command)) {
      case PageCallAccess::Application: {
        PageCall call{std::move(command), std::move(arguments), std::move(reply)};
        // call is read again after a false result, so a hook that declines a command must leave
        // the call unmoved.
        if (!hooks.command(std::move(call))) call.reply->reject(text::json_string(not_found_text(call.command)));
        return;
      }
      case PageCallAccess::SaveDialog:
        gtk::show_save_dialog(as<GtkWindow>(window), arguments, std::move(reply), options.scripted_save_path);
        return;
      case PageCallAccess::EventListen:
      case PageCallAccess::EventUnlisten:
        subscription(page_call_access(command) == PageCallAccess::EventListen, arguments, *reply);
        return;
      case PageCallAccess::Refused:
        reply->reject(text::json_string(not_allowed_text(command)));
        return;
    }
    // Reached only for a value outside the listed cases; it keeps such a call from going
    // unanswered.
    reply->reject(text::json_string(not_allowed_text(command)));
  }

  void subscription(bool listen, std::string_view arguments, PageReply& reply) {
    const nlohmann::json payload = nlohmann::json::parse(arguments, nullptr, false);
    const auto event = payload.is_object() ? payload.find("event") : payload.end();
    if (!payload.is_object() || event == payload.end() || !event->is_string() || event->size() > kMaxCommandName) {
      reply.reject(text::json_string("invalid args `event` for command `plugin:event|listen`: expected an event name"));
      return;
    }
    const auto& name = event->get_ref<const std::string&>();
    std::size_t& count = listened[name];
    if (listen) {
      ++count;
      const auto handler = payload.find("handler");
      // The page gets its own handler number back: a handler of 7 resolves to 7, and anything but
      // an unsigned integer resolves to 0.
      reply.resolve(handler != payload.end() && handler->is_number_unsigned() ? handler->dump() : "0");
      if (name == kDropEvent && options.file) open_file_on_start();
    } else {
      // The count is unsigned, so a surplus unlisten at 0 would wrap to a huge number and events
      // would be sent with no listener.
      if (count > 0) --count;
      reply.resolve("null");
    }
  }

  /// The file named on the command line is dropped on the page as soon as it listens for drops,
  /// so the page opens it the way it opens any dropped file.
  void open_file_on_start() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(*options.file, error);
    // Cleared before the path is checked, so the file is offered once at most, even when several
    // listeners register or the path is unusable.
    options.file.reset();
    const std::vector<std::string> paths{error ? std::string() : path.string()};
    if (paths.front().empty()) return;
    // Posting lets the call that registered the listener return first; deliver then checks the
    // view and the count again.
    gtk::post_to_main([this, payload = drop_payload(paths, 0, 0)] { deliver(kDropEvent, payload); });
  }
};

namespace {

using Impl = PageWindow::Impl;

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  // The answer object is made before the message is checked, so a refusal reaches the page by the
  // same way as a result.
  auto answer = std::make_unique<gtk::ScriptReply>(reply, jsc_value_get_context(message));
  auto call = read_message(message, impl->bridge_key);
  if (!call) {
    answer->reject(text::json_string(call.error()));
    return TRUE;
  }
  impl->route(std::move(call->first), std::move(call->second), std::move(answer));
  return TRUE;
}

// Decides each navigation itself and leaves to WebKit only the responses whose type the view can
// show. TRUE means that the decision has been made here, FALSE asks for the default.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(as<WebKitNavigationPolicyDecision>(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    NavigationVerdict verdict = navigation_verdict(navigation_kind(action), uri != nullptr ? uri : "");
    // A new window is never made, whatever the verdict on the location.
    if (verdict.allowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    // The verdict's link goes to the page as an event whether or not the view navigates.
    if (verdict.link) static_cast<Impl*>(self)->deliver(kBodyLinkEvent, body_link_payload(*verdict.link));
    return TRUE;
  }
  auto* response = as<WebKitResponsePolicyDecision>(decision);
  if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
    webkit_policy_decision_ignore(decision);  // never a download
    return TRUE;
  }
  return FALSE;
}

/// Runs after the window's own handling, so only for a key press that the web content did not
/// take (the view hands such a press back to the window once the page has seen it).
gboolean on_unhandled_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  if (event == nullptr) return FALSE;
  if (const auto press = key_press(*event)) {
    static_cast<Impl*>(self)->deliver(kUnhandledKeyEvent, unhandled_key_payload(*press));
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Clearing waits for the commit because the old document stays in the view until then and still
// needs its events.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document has none of the old one's listeners.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Impl*>(self)->listened.clear();
}

// Runs when the page closes itself. Destroying the window runs on_window_destroy, which clears the
// pointers and calls the closed hook.
void on_view_close(WebKitWebView*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->window != nullptr) gtk_widget_destroy(impl->window);
}

// FileDrop goes first, while it can still disconnect from the view. The hook runs last, with
// window already null, so a PageWindow destroyed later does not destroy the window a second time.
void on_window_destroy(GtkWidget*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->drop.reset();
  impl->view = nullptr;
  impl->window = nullptr;
  if (impl->hooks.closed) impl->hooks.closed();
}

// Hands the one existing view to the automation session; the flag makes a second request get null,
// as does a request after the window has closed.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->automation_view_given || impl->view == nullptr) return nullptr;
  impl->automation_view_given = true;
  return impl->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  const std::string name(impl->context.product_name);
  webkit_application_info_set_name(info, name.c_str());
  const SemanticVersion& version = impl->context.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major), static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  connect(session, "create-web-view", &on_automation_view, impl);
}

// Adds a script that runs at document start, before the page's own scripts. The manager keeps its
// own reference, so the local one is dropped.
void add_script(WebKitUserContentManager* content, std::string_view source, WebKitUserContentInjectedFrames frames) {
  const std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Each pixel is 4 bytes, RGB plus alpha, so a row takes the width times 4: a width of 32 would
// give 128 bytes. The data must hold as many rows as the icon is wide.
GdkPixbuf* window_icon(const AppContext& context) {
  // The pixels are constant data that outlive the pixbuf: nothing to free.
  return gdk_pixbuf_new_from_data(context.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                  kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
}

}  // namespace

// Builds in a fixed order: context, scripts and message handler, view, window, signals, then the
// load. Each must exist before the step that uses it, and the handlers must be connected before
// the first load starts, or its navigation and messages would pass them by. An early return frees
// what impl owns so far.
std::expected<std::unique_ptr<PageWindow>, std::string> PageWindow::create(const AppContext& context,
                                                                           const LaunchOptions& options, Hooks hooks) {
  auto impl = std::make_unique<Impl>(context, options, std::move(hooks));
  const WindowDescription& description = context.window;

  impl->web_context = description.private_browsing ? Ref<WebKitWebContext>(webkit_web_context_new_ephemeral())
                                                   : Ref<WebKitWebContext>(webkit_web_context_new());
  WebKitWebContext* web_context = impl->web_context.get();
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  gtk::register_app_scheme(web_context, &context.assets);
  // The plus turns the lambda into a plain function pointer, which connect needs to deduce its
  // handler type.
  connect(
      web_context, "download-started",
      +[](WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }, nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    connect(web_context, "automation-started", &on_automation_started, impl.get());
  }

  impl->content = Ref<WebKitUserContentManager>(webkit_user_content_manager_new());
  WebKitUserContentManager* content = impl->content.get();
  if (context.freeze_prototype) add_script(content, kFreezePrototypeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  auto key = new_bridge_key();
  if (!key) return std::unexpected(key.error());
  impl->bridge_key = std::move(*key);
  // The script carries the key, so it goes to the top frame alone; in all frames, an embedded page
  // could read it and call the application.
  add_script(content, bridge_script(impl->bridge_key), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  const std::string handler(kBridgeHandlerName);
  if (webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr) ==
      FALSE) {
    return std::unexpected(std::string("the page bridge cannot be registered"));
  }
  const std::string reply_signal = "script-message-with-reply-received::" + handler;
  connect(content, reply_signal.c_str(), &on_page_message, impl.get());

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  // The context, the content manager and the automation flag can be set only at construction,
  // hence g_object_new with all of them at once.
  auto* view = as<WebKitWebView>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  if (view == nullptr) return std::unexpected(std::string("the webview cannot be created"));
  impl->view = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl->window = window;
  const std::string title(description.title);
  gtk_window_set_title(as<GtkWindow>(window), title.c_str());
  gtk_window_set_default_size(as<GtkWindow>(window), description.width, description.height);
  GdkGeometry limits{};
  limits.min_width = description.min_width;
  limits.min_height = description.min_height;
  gtk_window_set_geometry_hints(as<GtkWindow>(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(as<GtkWindow>(window), description.resizable ? TRUE : FALSE);
  if (GdkPixbuf* icon = window_icon(context); icon != nullptr) {
    gtk_window_set_icon(as<GtkWindow>(window), icon);
    g_object_unref(icon);
  }
  // The container takes over the new view's floating reference, so the view lives as long as the
  // window holds it.
  gtk_container_add(as<GtkContainer>(window), as<GtkWidget>(view));

  connect(view, "decide-policy", &on_decide_policy, impl.get());
  connect(view, "create", &on_create, nullptr);
  connect(view, "load-changed", &on_load_changed, impl.get());
  connect(view, "close", &on_view_close, impl.get());
  connect(window, "destroy", &on_window_destroy, impl.get());
  // Connected directly because the connect helper passes no flags, and this handler has to run
  // after the window's default one.
  g_signal_connect_data(window, "key-press-event", reinterpret_cast<GCallback>(&on_unhandled_key), impl.get(), nullptr,
                        G_CONNECT_AFTER);
  if (description.file_drops) {
    impl->drop = std::make_unique<gtk::FileDrop>(
        view, [raw = impl.get()](std::string_view name, const std::string& payload) { raw->deliver(name, payload); });
  }

  const std::string url(description.url);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(as<GtkWidget>(view));
  // Moving the unique_ptr leaves the Impl where it is, so the addresses given to the handlers stay
  // good.
  return std::unique_ptr<PageWindow>(new PageWindow(std::move(impl)));
}

PageWindow::PageWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Disconnecting comes first, so destroying the window here calls neither on_window_destroy nor the
// closed hook. That handler would have reset drop, so it is reset by hand while the view still
// exists.
PageWindow::~PageWindow() {
  if (impl_->window != nullptr) {
    g_signal_handlers_disconnect_matched(impl_->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, impl_.get());
    impl_->drop.reset();
    gtk_widget_destroy(impl_->window);
  }
  // Other holders may keep the manager and the context alive, so their handlers must not keep a
  // pointer to the Impl.
  g_signal_handlers_disconnect_matched(impl_->content.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, impl_.get());
  g_signal_handlers_disconnect_matched(impl_->web_context.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       impl_.get());
}

void PageWindow::set_title(const std::string& title) {
  if (impl_->window != nullptr) gtk_window_set_title(as<GtkWindow>(impl_->window), title.c_str());
}

void PageWindow::deliver_event(std::string_view name, std::string_view payload) { impl_->deliver(name, payload); }

// Gives null once the window is destroyed, which GtkPlatform::show_pick passes on as no parent.
GtkWindow* PageWindow::gtk_window() const noexcept { return as<GtkWindow>(impl_->window); }

}  // namespace shell
