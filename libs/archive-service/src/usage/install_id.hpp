// install_id.hpp - a new random installation id.
#pragma once

#include <string>

namespace service {

/// 128 random bits from SQLite's randomblob as 8-4-4-4-12 lower-case hexadecimal digits
/// (36 characters); the empty text when the database cannot give them.
[[nodiscard]] std::string new_install_id();

}  // namespace service
