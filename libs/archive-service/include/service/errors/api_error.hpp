// api_error.hpp - the one error record every command failure reaches the user as.
//
// A code for the page's logic, a heading, a message naming what failed, a hint, and the
// assurance that the archive file was not changed. Codes travel by name only.
//
//   return service::ApiError::with_message(service::ApiErrorCode::NOT_FOUND, "File not found",
//                                          fmt::format("“{}” could not be found.", name), "Choose the file again.");
#pragma once

#include <string>
#include <string_view>

namespace service {

// The design's code names are kept as they travel on the wire.
enum class ApiErrorCode {
  NOT_FOUND,
  NOT_A_PST,
  ANSI_UNSUPPORTED,
  OST_NOT_SUPPORTED,
  HEADER_TRUNCATED,
  UNKNOWN_VERSION,
  IO,
  NO_ARCHIVE_OPEN,
  ITEM_NOT_FOUND,
  ATTACHMENT_NOT_SAVABLE,
  DESTINATION_INVALID,
  INVALID_QUERY,
  INTERNAL,
};

/// The code's name as the page reads it ("NOT_A_PST").
[[nodiscard]] std::string_view api_error_code_name(ApiErrorCode code) noexcept;

struct ApiError {
  ApiErrorCode code = ApiErrorCode::INTERNAL;
  std::string title;
  std::string message;
  std::string hint;
  /// Always true: nothing the system does changes the archive. There is no way to build false.
  bool source_unchanged() const noexcept { return true; }

  /// An error from a code and three fixed texts.
  [[nodiscard]] static ApiError make(ApiErrorCode code, std::string_view title, std::string_view message,
                                     std::string_view hint) {
    return ApiError{code, std::string(title), std::string(message), std::string(hint)};
  }
  /// An error whose message was built at run time.
  [[nodiscard]] static ApiError with_message(ApiErrorCode code, std::string_view title, std::string message,
                                             std::string_view hint) {
    return ApiError{code, std::string(title), std::move(message), std::string(hint)};
  }

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

}  // namespace service
