// session_files.hpp - the names of a cache session's files, shared by the session and the sweep.
//
// A session with id ID owns "session-ID.lock" and the database "session-ID.sqlite" with its
// companion files; every name is the prefix, the id and one suffix.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace service {

inline constexpr std::string_view kSessionPrefix = "session-";
inline constexpr std::string_view kLockSuffix = ".lock";
inline constexpr std::string_view kDatabaseSuffix = ".sqlite";
/// The database and the files the database engine keeps beside it, in the order of removal.
inline constexpr std::array<std::string_view, 4> kDatabaseSuffixes = {".sqlite", ".sqlite-wal", ".sqlite-shm",
                                                                      ".sqlite-journal"};

/// `dir` joined with "session-" + id + suffix.
[[nodiscard]] std::filesystem::path session_file(const std::filesystem::path& dir, std::string_view id,
                                                 std::string_view suffix);

/// Removes the file (never a folder) under `path`: 0, or the errno value of the failure.
[[nodiscard]] int remove_file(const std::filesystem::path& path) noexcept;

}  // namespace service
