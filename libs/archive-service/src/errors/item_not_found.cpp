// item_not_found.cpp - the texts of the item-not-found error.
#include "service/errors/item_not_found.hpp"

namespace service {

ApiError item_not_found_error() {
  return ApiError::make(ApiErrorCode::ITEM_NOT_FOUND, "Item not found",
                        "This item is not in the open archive. It may belong to an archive that has since been closed.",
                        "Select the item again from the list.");
}

}  // namespace service
