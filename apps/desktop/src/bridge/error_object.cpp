// error_object.cpp - the error object in name order and in declared order.
#include "shell/bridge/error_object.hpp"

namespace shell {

std::string write_error_object(const service::ApiError& error) {
  JsonWriter out;
  out.begin_object();
  out.key("code");
  out.string(service::api_error_code_name(error.code));
  out.key("hint");
  out.string(error.hint);
  out.key("message");
  out.string(error.message);
  out.key("sourceUnchanged");
  out.boolean(error.source_unchanged());
  out.key("title");
  out.string(error.title);
  out.end_object();
  return std::move(out).take();
}

void write_error_fields(JsonWriter& out, const service::ApiError& error) {
  out.begin_object();
  out.key("code");
  out.string(service::api_error_code_name(error.code));
  out.key("title");
  out.string(error.title);
  out.key("message");
  out.string(error.message);
  out.key("hint");
  out.string(error.hint);
  out.key("sourceUnchanged");
  out.boolean(error.source_unchanged());
  out.end_object();
}

std::string write_error_code(service::ApiErrorCode code) { return json_string(service::api_error_code_name(code)); }

}  // namespace shell
