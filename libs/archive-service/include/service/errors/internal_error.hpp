// internal_error.hpp - the one error for a failure that is no fault of the archive or of the
// user's choice: a command that ended abnormally, a search store that failed, an export that
// could not start or stopped early, a picker or system opener that could not do its part.
//
// The title and hint are fixed, so the same failure reads the same whichever layer found it; only
// the message says what went wrong.
//
//   return std::unexpected(service::internal_error(fmt::format("Search is not available: {}", why)));
#pragma once

#include <string>

#include "service/errors/api_error.hpp"

namespace service {

/// `INTERNAL` with its fixed title and hint, and `message` naming what failed.
[[nodiscard]] ApiError internal_error(std::string message);

}  // namespace service
