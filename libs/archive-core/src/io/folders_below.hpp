// folders_below.hpp - making folders under a chosen folder without following any link.
//
// A path such as "D/Top of Personal Folders/Inbox" passes through names that someone else may
// have put there first: a symbolic link at any level would carry every file written below it
// out of D. So the folders are made and entered one level at a time, each relative to the one
// above, and a link or a non-folder at any level stops the walk.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace archive {

/// Opens `base` (links followed: the user chose it) and, for each component of `below` in
/// turn, creates that folder inside the previous one unless it exists and enters it without
/// following a link. Fails with the system's error text: "Too many levels of symbolic links"
/// (ELOOP) for a link at some level, "Not a directory" for a file or other non-folder there. Folders
/// made before a failure stay.
[[nodiscard]] std::expected<void, std::string> make_folders_below(const std::filesystem::path& base,
                                                                  const std::filesystem::path& below);

}  // namespace archive
