// destination_checks.hpp - the two file system questions the export destination check asks:
// the canonical form of a folder, and whether two paths name the same file.
//
// Kept private to the export command, in their own namespace, until the single saves share one
// public pair with it.
#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace service::destination_checks {

/// The canonical path of `path` (every link resolved, no "." or ".." left), or the system's
/// error. On this system the canonical form is already the simplest safe one.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> canonicalize_simplified(
    const std::filesystem::path& path);

/// Whether `a` and `b` name the same file (same device and file number), or the system's error
/// when either cannot be looked at.
[[nodiscard]] std::expected<bool, std::error_code> same_file(const std::filesystem::path& a,
                                                             const std::filesystem::path& b);

}  // namespace service::destination_checks
