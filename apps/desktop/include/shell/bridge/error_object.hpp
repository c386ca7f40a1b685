// error_object.hpp - a failed command's error as the page receives it.
//
// A command that fails rejects the page's call with the error object itself. Its five members
// always appear, in name order (code, hint, message, sourceUnchanged, title), because the page's
// side of the bridge hands rejection values through a JSON form that keeps object members sorted;
// writing them in that order here gives the same bytes. Inside an export job the same five
// members are written in declared order instead (`write_error_fields`); the page takes members by
// name and relies on neither order.
//
//   if (!opened) return Reply::reject(shell::write_error_object(opened.error()));
#pragma once

#include <string>

#include "service/errors/api_error.hpp"
#include "text/json_writer.hpp"

namespace shell {

/// shell::write_error_object
///
/// The rejection text of `error`: {"code":…,"hint":…,"message":…,"sourceUnchanged":true,"title":…}.
[[nodiscard]] std::string write_error_object(const service::ApiError& error);

/// shell::write_error_fields
///
/// Writes `error` as an object of code, title, message, hint, sourceUnchanged, in that order (the
/// `error` member of an export job).
void write_error_fields(text::JsonWriter& out, const service::ApiError& error);

/// shell::write_error_code
///
/// The code alone as a JSON string ("\"NOT_A_PST\""), as a trace line reports a failed open.
[[nodiscard]] std::string write_error_code(service::ApiErrorCode code);

}  // namespace shell
