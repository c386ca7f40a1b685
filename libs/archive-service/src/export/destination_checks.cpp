// destination_checks.cpp - canonical folder paths and file identity through the file system.
#include "destination_checks.hpp"

namespace service::destination_checks {

// Asks the file system about paths through the `error_code` overloads, so a failed lookup comes
// back as a value instead of a thrown `filesystem_error`. `canonical` also fails for a path that
// does not exist.
std::expected<std::filesystem::path, std::error_code> canonicalize_simplified(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(error);
  return canonical;
}

std::expected<bool, std::error_code> same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  // Tested before the result is used, or a failed comparison would read as "different files".
  if (error) return std::unexpected(error);
  return same;
}

}  // namespace service::destination_checks
