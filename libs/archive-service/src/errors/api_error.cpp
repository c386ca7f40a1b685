// api_error.cpp - the wire names of the error codes.
#include "service/errors/api_error.hpp"

namespace service {

// Turns an error code into its fixed name with one return per enumerator. The switch has no
// default label, so a compiler that warns about unhandled enumerators can point at a code added
// without a name. The returned views refer to string literals and stay valid for the whole
// program.
std::string_view api_error_code_name(ApiErrorCode code) noexcept {
  switch (code) {
    case ApiErrorCode::NOT_FOUND:
      return "NOT_FOUND";
    case ApiErrorCode::NOT_A_PST:
      return "NOT_A_PST";
    case ApiErrorCode::ANSI_UNSUPPORTED:
      return "ANSI_UNSUPPORTED";
    case ApiErrorCode::OST_NOT_SUPPORTED:
      return "OST_NOT_SUPPORTED";
    case ApiErrorCode::HEADER_TRUNCATED:
      return "HEADER_TRUNCATED";
    case ApiErrorCode::UNKNOWN_VERSION:
      return "UNKNOWN_VERSION";
    case ApiErrorCode::IO:
      return "IO";
    case ApiErrorCode::NO_ARCHIVE_OPEN:
      return "NO_ARCHIVE_OPEN";
    case ApiErrorCode::ITEM_NOT_FOUND:
      return "ITEM_NOT_FOUND";
    case ApiErrorCode::ATTACHMENT_NOT_SAVABLE:
      return "ATTACHMENT_NOT_SAVABLE";
    case ApiErrorCode::DESTINATION_INVALID:
      return "DESTINATION_INVALID";
    case ApiErrorCode::INVALID_QUERY:
      return "INVALID_QUERY";
    case ApiErrorCode::INTERNAL:
      return "INTERNAL";
  }
  // Reached only by a value that matches no case, such as an integer cast to the enum.
  return "INTERNAL";
}

}  // namespace service
