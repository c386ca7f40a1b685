// service_archive.hpp - small archives for service tests: the message store, the root folder,
// the named property map, a top-of-store folder and an inbox, plus whatever folders and items
// a test adds; written to a temporary file that lives as long as the object.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_draft.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/named_properties.hpp"
#include "pst_writer/temp_file.hpp"

namespace service::testing {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;

inline constexpr std::uint32_t kTopFolder = pw::make_nid(0x02, 0x401);
inline constexpr std::uint32_t kInbox = pw::make_nid(0x02, 0x402);

/// The item nid number `n` (0-based) a test adds.
constexpr std::uint32_t item_nid(std::uint32_t n) { return pw::make_nid(0x04, 0x1001 + n); }
/// The folder nid number `n` (0-based) a test adds.
constexpr std::uint32_t folder_nid(std::uint32_t n) { return pw::make_nid(0x02, 0x501 + n); }

class ServiceArchive {
 public:
  explicit ServiceArchive(pw::ArchiveOptions options = {}) : builder_(std::move(options)) {
    pm::write_message_store(builder_, {.ipm_subtree = kTopFolder});
    pm::write_named_property_map(builder_);
    pm::write_folder(builder_, {.nid = pw::well_known_nid::kRootFolder, .parent = pw::well_known_nid::kRootFolder});
    pm::write_folder(
        builder_,
        {.nid = kTopFolder, .parent = pw::well_known_nid::kRootFolder, .display_name = "Top of Personal Folders"});
    pm::write_folder(builder_,
                     {.nid = kInbox, .parent = kTopFolder, .display_name = "Inbox", .container_class = "IPF.Note"});
  }

  [[nodiscard]] pw::ArchiveBuilder& builder() { return builder_; }

  void add_folder(std::uint32_t nid, std::uint32_t parent, std::string name) {
    pm::write_folder(builder_, {.nid = nid, .parent = parent, .display_name = std::move(name)});
  }
  void add_item(std::uint32_t nid, const pm::MessageDraft& draft, std::uint32_t folder = kInbox) {
    pm::write_message(builder_, {.nid = nid, .nid_parent = folder}, draft);
  }

  /// Writes the archive (once) and gives its path.
  const std::filesystem::path& path() {
    if (!file_) {
      auto file = builder_.build().write_temp_file();
      if (!file) throw std::runtime_error(file.error());
      file_.emplace(std::move(*file));
    }
    return file_->path();
  }

 private:
  pw::ArchiveBuilder builder_;
  std::optional<pw::TempFile> file_;
};

}  // namespace service::testing
