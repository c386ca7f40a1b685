// listing_archive.hpp - small archives for the listing tests: the store, the root, a top folder
// and whatever folders and items a test adds, opened as the shared source of an open archive,
// with a folder index built the simple way (names, paths and item counts of the source).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/property_tags.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"
#include "pst_writer/temp_file.hpp"
#include "service/folders/folder_info.hpp"
#include "session/shared_source.hpp"

namespace listing_test {

/// Two submit times (FILETIME) the listing tests sort by: 2024-03-01T09:30:00Z and
/// 2023-12-31T23:59:59Z.
inline constexpr std::uint64_t kMarch2024 = 133'537'590'000'000'000;
inline constexpr std::uint64_t kNewYearsEve = 133'485'407'990'000'000;

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;
namespace tag = pst_writer::messaging::tag;
using pst_writer::ltp::Property;

inline constexpr std::uint32_t kTopFolder = pw::make_nid(0x02, 0x401);

/// Folder number `n` (0-based) a test adds, and item number `n`.
constexpr std::uint32_t folder_nid(std::uint32_t n) { return pw::make_nid(0x02, 0x402 + n); }
constexpr std::uint32_t item_nid(std::uint32_t n) { return pw::make_nid(0x04, 0x1001 + n); }

/// The contents-table columns a real folder keeps for the summary, with their types.
inline std::vector<pw::ltp::TcColumnDef> summary_columns() {
  return {{tag::PR_MESSAGE_CLASS, pff::ptype::kString},       {tag::PR_CLIENT_SUBMIT_TIME, pff::ptype::kTime},
          {tag::PR_MESSAGE_DELIVERY_TIME, pff::ptype::kTime}, {tag::PR_SENT_REPRESENTING_NAME, pff::ptype::kString},
          {tag::PR_SENDER_NAME, pff::ptype::kString},         {tag::PR_MESSAGE_FLAGS, pff::ptype::kInteger32},
          {tag::PR_MESSAGE_SIZE, pff::ptype::kInteger32}};
}

/// The folder index as the tree would give it for a flat archive: every folder of the source
/// with its item count from `item_counts`.
inline service::FolderIndex simple_folder_index(const archive::ArchiveSource& source) {
  const auto counts = source.item_counts();
  service::FolderIndex index;
  for (const auto& [nid, folder] : source.folders()) {
    const auto count = counts.find(nid);
    index[nid] = service::FolderInfo{.name = folder.display_name,
                                     .path = folder.path,
                                     .item_count = count == counts.end() ? 0 : count->second,
                                     .nid = nid,
                                     .kind = service::FolderKind::Mail};
  }
  return index;
}

class ListingArchive {
 public:
  ListingArchive() { pm::write_store_skeleton(builder_, kTopFolder, "Top"); }

  [[nodiscard]] pw::ArchiveBuilder& builder() { return builder_; }

  /// A folder below the top folder; `draft.nid` and `draft.parent` are filled in when zero.
  void add_folder(std::uint32_t nid, pm::FolderDraft draft = {}) {
    draft.nid = nid;
    if (draft.parent == 0) draft.parent = kTopFolder;
    if (!draft.display_name) draft.display_name = "Folder " + std::to_string(nid);
    pm::write_folder(builder_, draft);
  }

  void add_item(std::uint32_t nid, std::uint32_t folder, const pm::MessageDraft& draft) {
    pm::write_message(builder_, {.nid = nid, .nid_parent = folder}, draft);
  }

  /// An item node whose data is no property context.
  void add_broken_item(std::uint32_t nid, std::uint32_t folder) {
    const pw::Bytes garbage(64, 0xA5);
    builder_.add_node({.nid = nid, .bid_data = builder_.add_data(garbage), .bid_sub = 0, .nid_parent = folder});
  }

  /// Writes the archive and opens it as a shared source; throws when either step fails.
  service::SharedSource& open() {
    auto file = builder_.build().write_temp_file();
    if (!file) throw std::runtime_error(file.error());
    file_.emplace(std::move(*file));
    auto source = archive::ArchiveSource::open(file_->path());
    if (!source) throw std::runtime_error("archive did not open");
    shared_ = std::make_unique<service::SharedSource>(std::move(*source));
    index_ = simple_folder_index(shared_->source);
    return *shared_;
  }

  [[nodiscard]] service::SharedSource& shared() { return *shared_; }
  [[nodiscard]] const service::FolderIndex& folder_index() const { return index_; }

 private:
  pw::ArchiveBuilder builder_;
  std::optional<pw::TempFile> file_;
  std::unique_ptr<service::SharedSource> shared_;
  service::FolderIndex index_;
};

}  // namespace listing_test
