// indexer_archive.cpp - the indexer tests' archive, written once by the test PST writer.
#include "indexer_archive.hpp"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"
#include "pst_writer/temp_file.hpp"

namespace indexer_testing {
namespace {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;

// Writes one PST file for the indexer tests and, next to it, a record of what an index over it
// should hold. Folders are written first, then one lambda writes each message and notes its
// expectation under the same node id, so file and record stay in step. A function-local static
// keeps both alive for later callers. The remaining helpers open a source, make ids that were not
// written, and turn an opened source's folders into a folder map.
constexpr std::uint32_t kTopFolder = pw::make_nid(0x02, 0x401);
constexpr std::uint32_t kInbox = pw::make_nid(0x02, 0x402);
constexpr std::uint32_t kProjects = pw::make_nid(0x02, 0x403);
constexpr std::uint32_t kUnlisted = pw::make_nid(0x02, 0x404);

// 450 items in all, so with at most 200 documents a write, a full run needs at least three writes
// and can end on a short one.
constexpr std::uint32_t kInboxItems = 300;
constexpr std::uint32_t kProjectItems = 100;
constexpr std::uint32_t kUnlistedItems = 50;

// Keeps the temp file beside the archive whose path was taken from it, so both last equally long.
struct Written {
  pw::TempFile file;
  IndexerArchive archive;
};

pm::MessageDraft mail(std::string subject) {
  pm::MessageDraft draft;
  draft.message_class = "IPM.Note";
  draft.subject = std::move(subject);
  // Read back from the draft because the parameter was moved from on the line above.
  draft.body = "Body of " + *draft.subject;
  draft.sender = {.name = "Anna Berg", .smtp = "anna@example.com"};
  return draft;
}

Written write_standard() {
  pw::ArchiveBuilder builder;
  pm::write_store_skeleton(builder, kTopFolder, "Top of Store");
  pm::write_folder(builder, {.nid = kInbox, .parent = kTopFolder, .display_name = "Inbox"});
  pm::write_folder(builder, {.nid = kProjects, .parent = kInbox, .display_name = "Projects"});
  pm::write_folder(builder, {.nid = kUnlisted, .parent = kTopFolder, .display_name = "Unlisted"});

  IndexerArchive archive;
  // kUnlisted gets no entry, which is why its items are expected with an empty folder path below.
  auto folders = std::make_shared<service::FolderIndex>();
  (*folders)[kInbox] = {.name = "Inbox", .path = {"Mailbox", "Inbox"}, .nid = kInbox};
  (*folders)[kProjects] = {.name = "Projects", .path = {"Mailbox", "Inbox", "Projects"}, .nid = kProjects};
  archive.folders = folders;

  std::uint32_t index = 0x1001;
  // The attachment count comes from the caller and is not derived from the draft. The total ends
  // at 300 * 1 + 100 * 2 + 50 * 0 = 500.
  auto add = [&](std::uint32_t folder, std::string folder_path, pm::MessageDraft draft, std::uint64_t attachments) {
    const std::uint32_t nid = pw::make_nid(0x04, index++);
    archive.expected[nid] = {
        .folder = folder, .folder_path = std::move(folder_path), .subject = *draft.subject, .attachments = attachments};
    archive.total_attachments += attachments;
    pm::write_message(builder, {.nid = nid, .nid_parent = folder}, draft);
  };
  for (std::uint32_t n = 0; n < kInboxItems; ++n) {
    pm::MessageDraft draft = mail(fmt::format("Inbox item {}", n));
    draft.attachments.push_back(pm::AttachmentDraft::file("notes.txt", {'h', 'i'}));
    add(kInbox, "Mailbox/Inbox", std::move(draft), 1);
  }
  for (std::uint32_t n = 0; n < kProjectItems; ++n) {
    pm::MessageDraft inner = mail(fmt::format("Minutes {}", n));
    inner.attachments.push_back(pm::AttachmentDraft::file("plan.txt", {'p'}));
    pm::MessageDraft draft = mail(fmt::format("Project item {}", n));
    draft.attachments.push_back(pm::AttachmentDraft::file("q1.csv", {'1'}));
    // The expected count is 2 although three attachments are written over the two levels: q1.csv,
    // this message, and plan.txt inside it.
    draft.attachments.push_back(pm::AttachmentDraft::message(std::move(inner)));
    add(kProjects, "Mailbox/Inbox/Projects", std::move(draft), 2);
  }
  for (std::uint32_t n = 0; n < kUnlistedItems; ++n) add(kUnlisted, "", mail(fmt::format("Unlisted item {}", n)), 0);

  auto file = builder.build().write_temp_file();
  if (!file) throw std::runtime_error("the test archive was not written: " + file.error());
  // Must come before the return, which moves the file away.
  archive.path = file->path();
  return Written{std::move(*file), std::move(archive)};
}

}  // namespace

// The first call writes the archive and later calls share it. If writing throws, the static stays
// uninitialised and the next call tries again.
const IndexerArchive& standard_archive() {
  static const Written written = write_standard();
  return written.archive;
}

std::shared_ptr<service::SharedSource> open_shared(const std::filesystem::path& path) {
  auto source = archive::ArchiveSource::open(path);
  if (!source) throw std::runtime_error("the archive did not open: " + source.error().to_string());
  return std::make_shared<service::SharedSource>(std::move(*source));
}

std::vector<std::uint32_t> missing_nids(std::uint32_t count) {
  std::vector<std::uint32_t> nids;
  // Written messages use the indexes 0x1001 to 0x11C2, so counting from 0x70000 stays clear of
  // them.
  for (std::uint32_t n = 0; n < count; ++n) nids.push_back(pw::make_nid(0x04, 0x70000 + n));
  return nids;
}

std::shared_ptr<const service::FolderIndex> folder_index_of(const archive::ArchiveSource& source) {
  auto folders = std::make_shared<service::FolderIndex>();
  for (const auto& [nid, entry] : source.folders()) {
    (*folders)[nid] = {.name = entry.display_name, .path = entry.path, .nid = nid};
  }
  return folders;
}

}  // namespace indexer_testing
