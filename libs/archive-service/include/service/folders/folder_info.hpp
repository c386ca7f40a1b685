// folder_info.hpp - what the open archive knows of each folder after the tree is built.
//
// The folder index maps a folder's node id to its shown name, path, item count and kind. It is
// built once with the folder tree and never changed, so listings, search hits, the item view,
// export scopes and the indexer thread read it without a lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace service {

enum class FolderKind { Mail, Calendar, Contacts, Tasks, Notes, Journal, Other };

/// The kind as the page reads it: "mail", "calendar", ...
[[nodiscard]] std::string_view folder_kind_text(FolderKind kind) noexcept;

struct FolderInfo {
  /// The shown name ("(unnamed folder)" for a blank one).
  std::string name;
  /// The shown names from the top folder of the branch down to this one, this one included.
  std::vector<std::string> path;
  std::uint64_t item_count = 0;
  std::uint32_t nid = 0;
  FolderKind kind = FolderKind::Mail;

  friend bool operator==(const FolderInfo&, const FolderInfo&) = default;
};

using FolderIndex = std::unordered_map<std::uint32_t, FolderInfo>;

}  // namespace service
