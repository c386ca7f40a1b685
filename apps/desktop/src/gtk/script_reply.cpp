// script_reply.cpp - queues the reply text to the main loop, where the webview takes it.
#include "gtk/script_reply.hpp"

#include "gtk/gobject_util.hpp"
#include "shell/host/bridge_script.hpp"
#include "text/json_writer.hpp"

namespace shell::gtk {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(as<JSCContext>(g_object_ref(context))) {}

ScriptReply::~ScriptReply() { answer(false, text::json_string("the command ended without an answer")); }

void ScriptReply::answer(bool resolved, std::string_view json) {
  if (answered_.exchange(true)) return;
  post_to_main([reply = reply_, context = context_, text = reply_text(resolved, json)] {
    // A JSON text escapes every NUL character, so the C string is the whole text.
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

}  // namespace shell::gtk
