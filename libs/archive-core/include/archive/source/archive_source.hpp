// archive_source.hpp - the archive model over one opened PST file: folders with names and
// paths, items in order, contents tables, and reading items whole.
//
// Opening is the only step that fails as a whole; afterwards damage shows as problems in the
// file's ProblemLog, as a folder's `unreadable` text, or as the error of one later call. A read
// that fails on the disk is never taken for damage: it fails the open (as `PstOpenError::Io`)
// or the one call (as a `ReadError` of kind `Io`), so nothing looks complete that is not.
// No locks: the owner gives each call exclusive use; other threads read items beside it through
// an `ItemReader` each (item_reader.hpp). The reader's own types stay inside the
// model: contents tables and item properties come out as `ContentsTable` and `ItemProperties`.
//
// Usage:
//   auto source = archive::ArchiveSource::open(path);
//   if (!source) return map_open_error(source.error());
//   for (auto nid : source->item_ids()) {
//     auto record = source->read_item(nid);  // MessageRecord or ReadError
//   }
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/source/contents_table.hpp"
#include "archive/source/item_properties.hpp"
#include "archive/source/message_record.hpp"
#include "archive/source/named_ids.hpp"
#include "archive/source/source_errors.hpp"

namespace pff {
class PstFile;
}  // namespace pff

namespace archive {

/// The folder items without a parent folder are listed under.
inline constexpr std::string_view kItemsWithoutFolder = "(items without a folder)";

struct FolderEntry {
  std::uint32_t nid = 0;
  std::uint32_t parent_nid = 0;
  std::string display_name;
  std::optional<std::string> container_class;
  std::optional<std::int64_t> content_count;
  std::vector<std::string> path;
  /// Why the folder's property context could not be opened; the other fields are then empty.
  std::optional<std::string> unreadable;
};

struct SourceInfo {
  std::filesystem::path path;
  std::uint64_t file_size = 0;
  /// Where the file's header says the file ends; beyond `file_size` when the file was cut short.
  std::uint64_t recorded_end = 0;
  std::string format_label;
  std::string crypt;
  std::uint16_t version = 0;
  bool is_ost = false;
  std::vector<std::string> problems;
  std::uint64_t folder_count = 0;
  std::uint64_t item_count = 0;
  std::uint64_t associated_count = 0;
};

/// What a stream of attachment bytes is handed to, one block at a time.
using AttachmentSink = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

/// The non-fatal problems another reader of the archive found (`ItemReader`): the texts kept,
/// in order, and how many there were in all.
struct ReaderProblems {
  std::vector<std::string> texts;
  std::uint64_t total = 0;
};

class ItemReader;  // item_reader.hpp

class ArchiveSource {
 public:
  /// Opens the file and reads its folder table. Errors: the file's open error, or `Io` when a
  /// read of the node scan, the named-property map or a folder fails on the disk.
  [[nodiscard]] static std::expected<ArchiveSource, PstOpenError> open(const std::filesystem::path& path);

  ArchiveSource(ArchiveSource&&) noexcept;
  ArchiveSource& operator=(ArchiveSource&&) noexcept;
  ~ArchiveSource();

  /// The folder the store names as the top of its visible hierarchy, when it is a known folder.
  [[nodiscard]] std::optional<std::uint32_t> ipm_subtree_root();
  /// Number of item entries per parent nid (folder or not).
  [[nodiscard]] std::unordered_map<std::uint32_t, std::uint64_t> item_counts() const;
  /// Every item nid, in item order (by folder path, then nid).
  [[nodiscard]] std::vector<std::uint32_t> item_ids() const;
  /// The item read whole, with its folder path. A nid that is not an item is `NotPresent`.
  [[nodiscard]] ReadResult<MessageRecord> read_item(std::uint32_t nid);
  /// The folder's contents table; absent when the archive has none for it.
  [[nodiscard]] std::optional<ReadResult<ContentsTable>> open_contents_table(std::uint32_t folder_nid);
  [[nodiscard]] std::vector<std::string> item_folder_path(std::uint32_t nid) const;
  [[nodiscard]] std::vector<std::uint32_t> folder_item_ids(std::uint32_t folder_nid) const;
  /// The item's own properties, with its bodies and transport headers left unread (for listing
  /// rows). A nid that is not an item is `NotPresent`.
  [[nodiscard]] ReadResult<ItemProperties> open_item_properties(std::uint32_t nid);
  /// The same for a reader of the ids in `wanted` only: their values are as the call above gives
  /// them (texts decoded the same way), and the item's other values are left unread, so that a
  /// listing copies no more than it shows (past 62 ids every value is read). Damage met only by
  /// values left unread does not fail the open.
  [[nodiscard]] ReadResult<ItemProperties> open_item_properties(std::uint32_t nid,
                                                                std::span<const std::uint16_t> wanted);
  [[nodiscard]] std::optional<std::uint32_t> item_folder(std::uint32_t nid) const;
  [[nodiscard]] const FolderEntry* folder(std::uint32_t nid) const;
  [[nodiscard]] SourceInfo info() const;
  /// Hands the attachment's bytes to `sink`, one call per data block (in-memory bytes: one call).
  /// The error is the sink's own, or the text of the read error.
  [[nodiscard]] std::expected<void, std::string> stream_attachment(const AttachmentData& data,
                                                                   const AttachmentSink& sink);

  [[nodiscard]] const std::map<std::uint32_t, FolderEntry>& folders() const noexcept { return folders_; }
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::uint64_t associated_count() const noexcept { return associated_count_; }
  [[nodiscard]] const NamedIds& named_ids() const noexcept { return named_ids_; }
  /// Whether the node B-tree has the message store node (nid 0x21).
  [[nodiscard]] bool has_message_store() const noexcept;
  /// Problems the file's problem log has counted so far, kept texts or not.
  [[nodiscard]] std::uint64_t problem_count() const noexcept;
  /// Records what another reader of this archive found, as if this source's own reads had
  /// found it there and then.
  void record_problems(const ReaderProblems& problems);

 private:
  /// The reader's file and the item and table nodes, kept out of this header.
  struct Nodes;

  explicit ArchiveSource(pff::PstFile pst);

  // The item reads over a given file, this source's own or an `ItemReader`'s: they read only
  // what the open left unchanging besides that file.
  friend class ItemReader;
  [[nodiscard]] ReadResult<MessageRecord> read_item_from(pff::PstFile& file, std::uint32_t nid) const;
  [[nodiscard]] static std::expected<void, std::string> stream_attachment_from(pff::PstFile& file,
                                                                               const AttachmentData& data,
                                                                               const AttachmentSink& sink);

  // The open over a file already opened (which `open` ends in), and the file itself: also for
  // the model's own tests, which make the file fail its reads (archive_source_access.hpp).
  friend std::expected<ArchiveSource, PstOpenError> open_archive_source(pff::PstFile file, std::filesystem::path path);
  friend pff::PstFile& source_file(ArchiveSource& source) noexcept;

  std::unique_ptr<Nodes> nodes_;
  std::filesystem::path path_;
  std::map<std::uint32_t, FolderEntry> folders_;
  std::uint64_t associated_count_ = 0;
  NamedIds named_ids_;
};

/// The path of folder `nid` from the topmost folder below the root down to it, guarding
/// against folders outside the root and parent cycles.
[[nodiscard]] std::vector<std::string> folder_path(const std::map<std::uint32_t, FolderEntry>& folders,
                                                   std::uint32_t nid);

}  // namespace archive
