// synthetic_archive_file.hpp - synthetic archives of a given size for service and shell tests:
// items spread over three folders, 256-byte bodies, every fourth item with one attachment;
// each size written once per test program and kept until it ends.
#pragma once

#include <cstdint>
#include <filesystem>

namespace service::testing {

/// Items of the synthetic archives spread over this many folders.
inline constexpr std::uint32_t kSyntheticFolders = 3;

/// The synthetic archive of `items` items, written on first use. Throws if it cannot be written
/// (a test fixture's failure, not a case under test).
[[nodiscard]] const std::filesystem::path& synthetic_archive_file(std::uint32_t items);

}  // namespace service::testing
