// internal_error.cpp - the texts of the internal error.
#include "service/errors/internal_error.hpp"

namespace service {

ApiError internal_error(std::string message) {
  return ApiError::with_message(
      ApiErrorCode::INTERNAL, "Something went wrong", std::move(message),
      "Try again. If it keeps happening, reopen the archive. The archive file was not changed.");
}

}  // namespace service
