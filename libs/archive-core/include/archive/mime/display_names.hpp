// display_names.hpp - a ";"-separated display-name list as address entries without addresses.
//
// Used for the To header when an item has no recipient table, only its display-to text.
//
//   archive::split_display_names("First Name; ;Second  ;");   // "First Name", "Second"
#pragma once

#include <string_view>
#include <vector>

#include "archive/mime/address_header.hpp"

namespace archive {

/// The non-empty pieces between ";", trimmed of white space, each a name with no address.
[[nodiscard]] std::vector<AddressEntry> split_display_names(std::string_view names);

}  // namespace archive
