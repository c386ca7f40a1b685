// archive_summary.hpp - what an open reports to the page: the archive, its folders, where to start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/folders/folder_node.hpp"

namespace service {

enum class SupportLevel { Supported, Experimental };

/// "supported", "experimental".
[[nodiscard]] std::string_view support_level_text(SupportLevel level) noexcept;

/// Wire keys in order: path, fileName, sizeBytes, formatLabel, supportLevel, folderCount,
/// itemCount, hiddenItemCount, warnings, openedInMs.
struct ArchiveSummary {
  std::string path;
  std::string file_name;
  std::uint64_t size_bytes = 0;
  std::string format_label;
  SupportLevel support_level = SupportLevel::Supported;
  std::uint64_t folder_count = 0;
  std::uint64_t item_count = 0;
  std::uint64_t hidden_item_count = 0;
  std::vector<std::string> warnings;
  std::uint64_t opened_in_ms = 0;
};

/// What `Service::open_archive` reports once the archive is open (what lives while it stays
/// open is the service's own `OpenArchiveState`). Wire keys in order: archive, folders,
/// initialFolderId.
struct OpenedArchive {
  ArchiveSummary archive;
  std::vector<FolderNode> folders;
  std::optional<std::string> initial_folder_id;
};

/// Wire keys in order: version, platform, ostEnabled.
struct AppInfo {
  std::string version;
  std::string platform;
  bool ost_enabled = false;
};

}  // namespace service
