// output_location.cpp - creating the destination folder and keeping it apart from the source.
#include "archive/export/output_location.hpp"

#include <system_error>

#include <fmt/core.h>

namespace archive {

namespace {

bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& prefix) {
  auto path_at = path.begin();
  for (const auto& component : prefix) {
    if (path_at == path.end() || *path_at != component) return false;
    ++path_at;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> check_output_location(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination) {
  std::error_code error;
  const std::filesystem::path canonical_source = std::filesystem::canonical(source, error);
  if (error) return std::unexpected(fmt::format("source: {}", error.message()));

  // create_directories reports success for an existing folder; anything else of that name
  // (the source file itself, say) must fail here rather than be written into later.
  std::filesystem::create_directories(destination, error);
  if (!error && !std::filesystem::is_directory(destination, error) && !error) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) return std::unexpected(fmt::format("output directory: {}", error.message()));

  const std::filesystem::path canonical_destination = std::filesystem::canonical(destination, error);
  if (error) return std::unexpected(fmt::format("output directory: {}", error.message()));

  if (canonical_source == canonical_destination) return std::unexpected(std::string(kSameAsSourceArchive));
  if (starts_with_components(canonical_source, canonical_destination) &&
      std::filesystem::is_directory(canonical_source, error)) {
    return std::unexpected(std::string(kSameAsSourceArchive));
  }
  return {};
}

}  // namespace archive
