// installation_record.hpp - this installation's random id and launch count, kept in
// "installation.json" in the per-user application data folder.
//
// The file is read leniently (the id and the count are looked up by their keys, not parsed
// as JSON) and always written back in one fixed four-line form:
//
//   {
//     "install_id": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
//     "launch_count": 42
//   }
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace service {

/// Fixed after start-up.
struct InstallationRecord {
  std::string install_id;          // 8-4-4-4-12 lower-case hexadecimal digits when made here
  std::uint64_t launch_count = 1;  // stops at the largest value instead of wrapping
  bool first_run = true;
  friend bool operator==(const InstallationRecord&, const InstallationRecord&) = default;
};

/// Without a data folder: a new id, count 1, first run, and no file touched. With one: the
/// id and count of its "installation.json" (count plus one; a new id, count 1 and first run
/// when no id can be read), written back through "installation.json.tmp" and a rename.
/// Never fails: every read, write and rename failure is ignored.
[[nodiscard]] InstallationRecord load_installation_record(const std::optional<std::filesystem::path>& data_dir);

/// The four lines of "installation.json" for `record`, the id written as a JSON string.
[[nodiscard]] std::string installation_file_text(const InstallationRecord& record);

}  // namespace service
