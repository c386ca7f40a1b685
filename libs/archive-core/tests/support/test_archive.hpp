// test_archive.hpp - a small archive for model and service tests: the store, the root folder,
// the named property map, a top-of-store folder and an inbox, plus whatever folders and items a
// test adds; written to a temporary file, and opened as an ArchiveSource when a test asks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/named_properties.hpp"
#include "pst_writer/messaging/property_tags.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"
#include "pst_writer/temp_file.hpp"

namespace archive::testing {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;

inline constexpr std::uint32_t kTopFolder = pw::make_nid(0x02, 0x401);
inline constexpr std::uint32_t kInbox = pw::make_nid(0x02, 0x402);
inline constexpr std::uint32_t kFirstItem = pw::make_nid(0x04, 0x1001);

/// The item nid number `n` (0-based) a test adds.
constexpr std::uint32_t item_nid(std::uint32_t n) { return pw::make_nid(0x04, 0x1001 + n); }

/// The folder nid number `n` (0-based) a test adds.
constexpr std::uint32_t folder_nid(std::uint32_t n) { return pw::make_nid(0x02, 0x501 + n); }

/// The standard skeleton: the message store, the named property map, the root folder, a
/// top-of-store folder and an inbox that claims `inbox_content_count` items (no count when absent).
inline void write_skeleton(pw::ArchiveBuilder& builder, std::optional<std::int32_t> inbox_content_count) {
  pm::write_store_skeleton(builder, kTopFolder, "Top of Personal Folders");
  pm::write_folder(builder, {.nid = kInbox,
                             .parent = kTopFolder,
                             .display_name = "Inbox",
                             .container_class = "IPF.Note",
                             .content_count = inbox_content_count});
}

/// Builder with the standard skeleton already written.
class TestArchive {
 public:
  explicit TestArchive(bool skeleton = true, pw::ArchiveOptions options = {}) : builder_(std::move(options)) {
    if (skeleton) write_skeleton(builder_, 1);
  }

  [[nodiscard]] pw::ArchiveBuilder& builder() { return builder_; }
  /// The source opened by `open`. REQUIRES: `open` was called.
  [[nodiscard]] ArchiveSource* open_source() { return &*source_; }

  /// Adds a folder named `name` under `parent`.
  void add_folder(std::uint32_t nid, std::uint32_t parent, std::string name) {
    pm::write_folder(builder_, {.nid = nid, .parent = parent, .display_name = std::move(name)});
  }

  /// Adds `draft` as an item of `folder`.
  pff::NbtEntry add_item(std::uint32_t nid, const pm::MessageDraft& draft, std::uint32_t folder = kInbox) {
    return pm::write_message(builder_, {.nid = nid, .nid_parent = folder}, draft);
  }

  /// Writes the archive (once, on the first call) and gives its path.
  const std::filesystem::path& path() {
    if (!file_) write_file();
    return file_->path();
  }

  /// Writes the archive and opens it; fails the test when either step fails.
  ArchiveSource& open() {
    write_file();
    auto source = ArchiveSource::open(file_->path());
    if (!source) throw std::runtime_error("archive did not open");
    source_.emplace(std::move(*source));
    return *source_;
  }

 private:
  void write_file() {
    auto file = builder_.build().write_temp_file();
    if (!file) throw std::runtime_error(file.error());
    file_.emplace(std::move(*file));
  }

  pw::ArchiveBuilder builder_;
  std::optional<pw::TempFile> file_;
  std::optional<ArchiveSource> source_;
};

/// Writes one item of `draft` into the standard archive and reads it back whole.
inline MessageRecord read_one(const pm::MessageDraft& draft, std::optional<TestArchive>& keep) {
  keep.emplace();
  keep->add_item(kFirstItem, draft);
  ArchiveSource& source = keep->open();
  auto record = source.read_item(kFirstItem);
  if (!record) throw std::runtime_error("read_item failed: " + record.error().text);
  return std::move(*record);
}

}  // namespace archive::testing
