// indexer_archive.hpp - archives for the indexer tests: one written by the test PST writer with
// items in three folders (two of them in the folder map handed to the indexer, one not), what
// each item should become in the index, and the shared source over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "service/folders/folder_info.hpp"
#include "session/shared_source.hpp"

namespace indexer_testing {

/// What the index should hold of one item.
struct ExpectedItem {
  std::uint32_t folder = 0;
  std::string folder_path;
  std::string subject;
  std::uint64_t attachments = 0;
};

/// The written archive: `inbox_items` items in Inbox (one file each), `project_items` in
/// Inbox/Projects (a file and an attached message holding a file: 2 each) and `unlisted_items`
/// in a folder the folder map leaves out (no attachments).
struct IndexerArchive {
  std::filesystem::path path;
  /// The folder map the indexer gets; its paths differ from the archive's own folder names, so
  /// a document's path shows that the map was used.
  std::shared_ptr<const service::FolderIndex> folders;
  std::map<std::uint32_t, ExpectedItem> expected;
  std::uint64_t total_attachments = 0;
};

/// The standard archive with 300 + 100 + 50 items, written once per test program.
[[nodiscard]] const IndexerArchive& standard_archive();

/// Opens `path` as a shared source; fails the calling test (throws) when it does not open.
[[nodiscard]] std::shared_ptr<service::SharedSource> open_shared(const std::filesystem::path& path);

/// Node ids that no archive holds, `count` of them; reading one fails.
[[nodiscard]] std::vector<std::uint32_t> missing_nids(std::uint32_t count);

/// The folder map of an opened source, with each folder's path as the model gives it.
[[nodiscard]] std::shared_ptr<const service::FolderIndex> folder_index_of(const archive::ArchiveSource& source);

}  // namespace indexer_testing
