// usage_event.cpp - the failure category of an open error.
#include "service/usage/usage_event.hpp"

namespace service {

OpenFailureCategory open_failure_category(ApiErrorCode code) noexcept {
  switch (code) {
    case ApiErrorCode::NOT_FOUND:
      return OpenFailureCategory::NotFound;
    case ApiErrorCode::NOT_A_PST:
      return OpenFailureCategory::NotPst;
    case ApiErrorCode::ANSI_UNSUPPORTED:
    case ApiErrorCode::OST_NOT_SUPPORTED:
    case ApiErrorCode::UNKNOWN_VERSION:
      return OpenFailureCategory::UnsupportedFormat;
    case ApiErrorCode::HEADER_TRUNCATED:
      return OpenFailureCategory::Truncated;
    case ApiErrorCode::IO:
      return OpenFailureCategory::Unreadable;
    case ApiErrorCode::NO_ARCHIVE_OPEN:
    case ApiErrorCode::ITEM_NOT_FOUND:
    case ApiErrorCode::ATTACHMENT_NOT_SAVABLE:
    case ApiErrorCode::DESTINATION_INVALID:
    case ApiErrorCode::INVALID_QUERY:
    case ApiErrorCode::INTERNAL:
      return OpenFailureCategory::Other;
  }
  return OpenFailureCategory::Other;
}

}  // namespace service
