// output_location.hpp - the check that prepares an export's destination folder.
//
// Before an exporter writes anything it calls `check_output_location`, which creates the
// destination (with missing parents) and refuses a destination that is the source archive.
//
//   if (auto checked = archive::check_output_location(source_path, destination); !checked)
//     return std::unexpected(checked.error());
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace archive {

/// The refusal of every output that would be, or would replace, the source archive.
inline constexpr std::string_view kSameAsSourceArchive =
    "the output location must be different from the source archive";

/// archive::check_output_location
///
/// Resolves `source` to its canonical form ("source: {}" on failure), creates `destination`
/// with all missing parents (an existing folder is fine; a file in the way fails with
/// "output directory: {}"), resolves it ("output directory: {}"), and refuses with "the
/// output location must be different from the source archive" when both name the same place,
/// or when the source is an existing folder that lies inside the destination. The braces hold
/// the system's error text. The destination folder may exist even after a failure.
[[nodiscard]] std::expected<void, std::string> check_output_location(const std::filesystem::path& source,
                                                                     const std::filesystem::path& destination);

}  // namespace archive
