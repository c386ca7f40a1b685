// error_object.cpp - the error object in name order and in declared order.
#include "shell/bridge/error_object.hpp"

namespace shell {

// Writes an error as a JSON object in two member orders, and an error code on its own as JSON
// text. All three functions take the code's spelling from api_error_code_name, so they agree on
// it.
std::string write_error_object(const service::ApiError& error) {
  text::JsonWriter out;
  out.begin_object();
  out.member("code", service::api_error_code_name(error.code));
  out.member("hint", error.hint);
  out.member("message", error.message);
  out.member("sourceUnchanged", error.source_unchanged());
  out.member("title", error.title);
  out.end_object();
  return std::move(out).take();
}

// Appends to the caller's writer, braces included, so it must be called where a value is due, as
// write_export_job does after key("error").
void write_error_fields(text::JsonWriter& out, const service::ApiError& error) {
  out.begin_object();
  out.member("code", service::api_error_code_name(error.code));
  out.member("title", error.title);
  out.member("message", error.message);
  out.member("hint", error.hint);
  out.member("sourceUnchanged", error.source_unchanged());
  out.end_object();
}

std::string write_error_code(service::ApiErrorCode code) {
  return text::json_string(service::api_error_code_name(code));
}

}  // namespace shell
