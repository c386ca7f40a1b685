// folder_writer.hpp - writes the message store (0x21), the root folder (0x122) and folders:
// each folder a property context with its hierarchy (type 0x0D) and contents (type 0x0E)
// table nodes of the same index.
//
//   write_message_store(builder, {.ipm_subtree = top});
//   write_folder(builder, {.nid = kRootFolder, .parent = kRootFolder});
//   write_folder(builder, {.nid = top, .parent = kRootFolder, .display_name = "Top of Personal Folders"});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pff/nodes.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/bytes.hpp"
#include "pst_writer/ltp/property_value.hpp"
#include "pst_writer/ltp/table_context_writer.hpp"

namespace pst_writer::messaging {

struct StoreDraft {
  std::optional<std::string> display_name = "Personal Folders";
  /// The folder PR_IPM_SUBTREE_ENTRYID names (a 24-byte entry id ending in its nid).
  std::optional<std::uint32_t> ipm_subtree;
  /// PR_IPM_SUBTREE_ENTRYID stored as these bytes instead (a short one, say).
  std::optional<Bytes> ipm_subtree_entry_id;
  std::vector<ltp::Property> extra;
};

/// One row of a folder's contents table.
struct ContentsRow {
  std::uint32_t nid = 0;
  std::string subject;
  /// Further cells, each for a column of `FolderDraft::contents_columns`.
  std::vector<ltp::Property> cells;
};

struct FolderDraft {
  std::uint32_t nid = 0;
  std::uint32_t parent = 0;
  std::optional<std::string> display_name;
  std::optional<std::string> container_class;
  std::optional<std::int32_t> content_count;
  std::vector<ltp::Property> extra;
  /// False: only the folder node, without its two table nodes.
  bool tables = true;
  std::vector<ContentsRow> contents;
  /// Columns of the contents table after PR_SUBJECT (which is always there).
  std::vector<ltp::TcColumnDef> contents_columns;
  /// Damage: the contents table node's data is these bytes instead of a table context.
  std::optional<Bytes> broken_contents;
  /// Damage: the folder's data is these bytes instead of a property context.
  std::optional<Bytes> broken_context;
};

/// A 24-byte entry id: four flag bytes, a provider UID, then `nid` little-endian.
[[nodiscard]] Bytes folder_entry_id(std::uint32_t nid);

pff::NbtEntry write_message_store(ArchiveBuilder& builder, const StoreDraft& draft = {});
pff::NbtEntry write_folder(ArchiveBuilder& builder, const FolderDraft& draft);

}  // namespace pst_writer::messaging
