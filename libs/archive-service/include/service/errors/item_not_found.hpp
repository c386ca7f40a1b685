// item_not_found.hpp - the one error for an id that names nothing of the open archive: an id
// that does not parse, one of an earlier open, or one that is not the kind of thing asked for.
//
//   if (!nid) return std::unexpected(service::item_not_found_error());
#pragma once

#include "service/errors/api_error.hpp"

namespace service {

/// `ITEM_NOT_FOUND` with its fixed title, message and hint.
[[nodiscard]] ApiError item_not_found_error();

}  // namespace service
