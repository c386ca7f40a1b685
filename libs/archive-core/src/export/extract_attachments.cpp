// extract_attachments.cpp - every attachment of the selected items written as a file of its
// own, attached messages descended into, each attachment leaving a manifest row and a record.
#include "archive/export/extract_attachments.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "archive/export/csv_field.hpp"
#include "archive/export/declared_copy.hpp"
#include "archive/export/file_names.hpp"
#include "archive/export/partial_file.hpp"
#include "archive/hash/hashing_writer.hpp"
#include "export/export_run.hpp"
#include "export/unique_names.hpp"
#include "io/output_descriptor.hpp"

namespace archive {

namespace {

// Item by item, reads a message, gives it a numbered folder, and turns its attachments into files
// or into stated reasons why there is no file. An attached message is handled by recursion, with
// its files and errors added to the same tally as the outer item's, and that tally decides the
// item's one ledger outcome. File bytes pass through a hash into a partial file, which gets its
// final name once it is on disk and its size is right. The manifest, the ledger and the set of
// claimed names are shared by the whole run, and the manifest has to be closed before the run is
// finished.
constexpr std::string_view kAttachmentsManifestHeader =
    "source_archive,folder,subject,attachment,output_path,status,sha256,bytes\n";
// Both limits count decoded characters of the subject part; the number and the hyphen before it
// come on top.
constexpr std::size_t kItemFolderCharacters = 60;
constexpr std::size_t kAttachedFolderCharacters = 40;
constexpr std::string_view kNoSubjectFolder = "(no subject)";

std::string_view status_label(AttachmentOutcome outcome) {
  switch (outcome) {
    case AttachmentOutcome::Exact:
      return "extracted";
    case AttachmentOutcome::Converted:
      return "attached message";
    case AttachmentOutcome::PreservedRaw:
      return "raw bytes";
    case AttachmentOutcome::Unsupported:
      return "no data";
    case AttachmentOutcome::Failed:
      return "failed";
  }
  // Reached by a value that matches no case; without a default label, compilers can warn when an
  // enumerator is added but not handled.
  return "failed";
}

/// The attachment's display name, none when it is empty.
std::optional<std::string> record_name(const Attachment& attachment) {
  auto name = attachment.display_name();
  if (name && name->empty()) return std::nullopt;
  return name;
}

/// The name for the manifest and for files: the display name, else the display-name property
/// as it stands.
std::optional<std::string> label_of(const Attachment& attachment) {
  if (auto name = record_name(attachment)) return name;
  return attachment.display_name_property;
}

/// "{:0N}-{subject}" with the subject made safe and cut to `characters`.
std::string numbered_folder_name(std::string_view number, const std::optional<std::string>& subject,
                                 std::size_t characters) {
  // Sanitising comes before the cut, and the cut strips trailing dots and spaces again, so
  // shortening cannot leave a bad ending. Number "000001" with subject "Re: Plan" gives
  // "000001-Re_ Plan". A subject that is present but empty becomes "_", not the no-subject text.
  const std::string safe = sanitize_file_name(subject ? std::string_view(*subject) : kNoSubjectFolder);
  return fmt::format("{}-{}", number, cut_folder_name(safe, characters));
}

struct FileWritten {
  std::uint64_t bytes = 0;
  std::string sha256;
};

/// What one message's attachments came to, nested attached messages included.
struct Extracted {
  std::uint64_t files = 0;     // files written
  std::uint64_t attempts = 0;  // files the run tried to write
  // Kept for the item's failure text; later errors stay in their own attachment records.
  std::optional<std::string> first_error;
};

// Holds plain pointers to the source and the run, so both must outlive it and stay at the same
// address.
class Extraction {
 public:
  Extraction(ArchiveSource& source, ExportRun& run) : source_(&source), run_(&run) {}

  void process(std::size_t position, std::uint32_t nid);

 private:
  void extract_message(std::uint32_t item_nid, const MessageRecord& message, const std::filesystem::path& folder,
                       const std::vector<std::uint64_t>& parent_path, Extracted& extracted);
  std::expected<FileWritten, std::string> write_attachment_file(const AttachmentData& data, std::uint64_t declared,
                                                                const std::filesystem::path& folder,
                                                                std::string_view name, std::filesystem::path& target);
  std::string attachment_file_name(const Attachment& attachment, std::uint64_t n) const;

  ArchiveSource* source_;
  ExportRun* run_;
  // One set for all items, so a name claimed for an earlier message is still known when a later
  // one asks.
  UniqueNames names_;
};

void Extraction::process(std::size_t position, std::uint32_t nid) {
  ExportLedger& ledger = run_->ledger();
  auto item = source_->read_item(nid);
  if (!item) {
    // An unreadable item is recorded and the run goes on to the next one.
    static_cast<void>(ledger.record_item(nid, {ItemOutcome::Failed{"could not read item: " + item.error().text}}));
    return;
  }
  if (item->attachments.empty()) {
    static_cast<void>(ledger.record_item(nid, {ItemOutcome::Skipped{"no attachments"}}));
    return;
  }
  // The number is the item's place in the run's list, counted from one, so two items with the same
  // subject still get different folders: position 0 gives "000001". Nothing is created here; a
  // folder is made when a file is first written into it.
  const std::filesystem::path folder =
      folder_output_dir(run_->destination(), item->folder_path) /
      path_from_utf8(numbered_folder_name(fmt::format("{:06}", position + 1), item->subject, kItemFolderCharacters));

  Extracted extracted;
  extract_message(nid, *item, folder, {}, extracted);
  // One written file is enough for the item to count as exported; attachments that failed beside
  // it show in their own rows and records.
  if (extracted.files > 0) {
    static_cast<void>(ledger.record_item(nid, {ItemOutcome::Exported{run_->output_path_text(folder), ""}}));
  } else if (extracted.attempts > 0) {
    // The attachments held data; losing all of it is a failure, not a pass-over.
    static_cast<void>(
        ledger.record_item(nid, {ItemOutcome::Failed{"none of the item's attachment files could be written: " +
                                                     extracted.first_error.value_or(std::string())}}));
  } else {
    static_cast<void>(
        ledger.record_item(nid, {ItemOutcome::Skipped{"no attachment of this item holds data in the archive"}}));
  }
}

void Extraction::extract_message(std::uint32_t item_nid, const MessageRecord& message,
                                 const std::filesystem::path& folder, const std::vector<std::uint64_t>& parent_path,
                                 Extracted& extracted) {
  const std::string& source_field = run_->source_field();
  const std::string folder_field = csv_field(joined_folder(message.folder_path));
  const std::string subject_field = quoted(message.subject);

  // Counts every attachment of this message, whatever its kind, so generated numbers follow the
  // position in the message. If the first is an unnamed file and the second a message, they become
  // "attachment-001.bin" and "attached-02-" plus the subject.
  std::uint64_t n = 0;
  for (const Attachment& attachment : message.attachments) {
    AttachmentRecord record;
    record.item = item_nid;
    // The path is the chain of attachment indexes from the item down: index 0 inside the message
    // at index 2 is recorded as 2, 0.
    record.path = parent_path;
    record.path.push_back(attachment.index);
    record.name = record_name(attachment);
    record.method = attachment.method.kind == AttachMethod::Kind::Absent ? -1 : attachment.method.value;
    record.content_id = attachment.content_id;

    // Stays empty unless a file was written, which is how the manifest row below knows to leave
    // the output path blank.
    std::filesystem::path target;
    const MessageRecord* attached = nullptr;
    const auto write_file = [&](const AttachmentData& data, std::uint64_t declared, const std::string& name,
                                AttachmentOutcome success, std::optional<std::string> success_detail) {
      // Counted before the write, so that a failure still tells process there was data to lose.
      ++extracted.attempts;
      auto written = write_attachment_file(data, declared, folder, name, target);
      if (!written) {
        record.outcome = AttachmentOutcome::Failed;
        record.detail = written.error();
        if (!extracted.first_error) extracted.first_error = written.error();
        // The failed write had already set the target to the name it claimed; without clearing it
        // the row would point to a file that does not exist.
        target.clear();
        return;
      }
      ++extracted.files;
      record.outcome = success;
      record.detail = std::move(success_detail);
      record.bytes = written->bytes;
      record.sha256 = std::move(written->sha256);
    };

    if (const auto* file = std::get_if<content::File>(&attachment.content)) {
      write_file(file->data, file->size, attachment_file_name(attachment, n), AttachmentOutcome::Exact, std::nullopt);
    } else if (const auto* embedded = std::get_if<content::EmbeddedMessage>(&attachment.content)) {
      // The attached message gets no file of its own; the descent waits until its row and record
      // are written.
      record.outcome = AttachmentOutcome::Converted;
      record.detail = "attached message; its own attachments were extracted";
      attached = &*embedded->message;
    } else if (const auto* ole = std::get_if<content::OleObject>(&attachment.content)) {
      write_file(ole->data, ole->size, attachment_file_name(attachment, n) + ".ole.bin",
                 AttachmentOutcome::PreservedRaw,
                 "embedded Outlook object written as raw bytes (.ole.bin); its original form is not reconstructed");
    } else if (const auto* link = std::get_if<content::Reference>(&attachment.content)) {
      record.outcome = AttachmentOutcome::Unsupported;
      record.detail = fmt::format("link to a file outside the archive{}; the archive holds no data for it",
                                  link->path ? fmt::format(" ({})", *link->path) : std::string());
    } else if (const auto* missing = std::get_if<content::Missing>(&attachment.content)) {
      record.outcome = AttachmentOutcome::Unsupported;
      record.detail = "no data in the archive: " + missing->reason;
    } else if (const auto* unreadable = std::get_if<content::Unreadable>(&attachment.content)) {
      record.outcome = AttachmentOutcome::Failed;
      record.detail = "could not be read: " + unreadable->reason;
    }

    const std::string output = target.empty() ? std::string() : run_->output_path_text(target);
    // The fields must keep the order of the manifest header. Hash and size stay empty when no file
    // was written.
    run_->write_row(fmt::format("{},{},{},{},{},{},{},{}\n", source_field, folder_field, subject_field,
                                quoted(label_of(attachment)), csv_field(output), status_label(record.outcome),
                                record.sha256.value_or(std::string()),
                                record.bytes ? fmt::format("{}", *record.bytes) : std::string()));
    // Copied because the record is moved away on the next line, while the descent still needs the
    // path.
    std::vector<std::uint64_t> path = record.path;
    run_->ledger().record_attachment(std::move(record));
    ++n;

    if (attached != nullptr) {
      const std::filesystem::path attached_folder =
          folder / path_from_utf8(numbered_folder_name(fmt::format("attached-{:02}", n), attached->subject,
                                                       kAttachedFolderCharacters));
      // The item id and the tally are passed on unchanged, so nested attachments are recorded
      // under the outer item and count towards its outcome.
      extract_message(item_nid, *attached, attached_folder, path, extracted);
    }
  }
}

std::string Extraction::attachment_file_name(const Attachment& attachment, std::uint64_t n) const {
  // A label that is present but empty is still used, and the sanitiser turns it into "_".
  if (auto label = label_of(attachment)) return sanitize_file_name(*label);
  std::string_view extension = attachment.extension ? std::string_view(*attachment.extension) : std::string_view();
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  // Tests whether the property is present, not whether text is left: ".pdf" gives
  // "attachment-001.pdf", no property gives "attachment-001.bin", and an empty one gives
  // "attachment-001." whose last dot the sanitiser removes.
  const bool has_extension = attachment.extension.has_value();
  return sanitize_file_name(fmt::format("attachment-{:03}.{}", n + 1, has_extension ? extension : "bin"));
}

std::expected<FileWritten, std::string> Extraction::write_attachment_file(const AttachmentData& data,
                                                                          std::uint64_t declared,
                                                                          const std::filesystem::path& folder,
                                                                          std::string_view name,
                                                                          std::filesystem::path& target) {
  target = names_.claim(folder, name);
  // The partial file is claimed like any output, so it never lands on a file the run wrote
  // (an attachment named "a.partial" before one named "a.pdf").
  const std::filesystem::path partial = names_.claim(folder, partial_path_for(target.filename()).string());

  if (auto made = run_->make_folder(folder); !made) return std::unexpected(std::move(made.error()));

  auto file = BufferedFileSink::create(partial, {.keep_away_from = run_->archive_identity()});
  if (!file) return std::unexpected(std::move(file.error().message));

  // Closes and removes the partial file, ignoring a removal error so that the caller gets the
  // original cause.
  const auto give_up = [&](std::string error) -> std::expected<FileWritten, std::string> {
    static_cast<void>((*file)->close());
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected(std::move(error));
  };

  HashingWriter hashing(**file);
  auto held = copy_declared_bytes(*source_, data, declared, hashing);
  // Finished even after a failed copy; the copy's error is then the one reported.
  auto hashed = std::move(hashing).finish();
  if (!held) return give_up(std::move(held.error()));
  if (!hashed) return give_up(std::move(hashed.error().message));
  // Forced to disk before the rename, so the final name does not appear ahead of its contents.
  if (auto closed = run_->sync_and_close(**file); !closed) return give_up(std::move(closed.error().message));
  // A copy of 90 bytes where 100 were declared is discarded here, before it can take the final
  // name.
  if (*held != declared) return give_up(declared_size_mismatch(declared, *held));
  if (auto landed = rename_into_place(partial, target, run_->archive_identity()); !landed) {
    return give_up(std::move(landed.error()));
  }
  return FileWritten{hashed->bytes, std::move(hashed->sha256)};
}

}  // namespace

std::expected<ExportReport, std::string> extract_attachments(ArchiveSource& source,
                                                             const std::filesystem::path& destination,
                                                             const ExportOptions& options) {
  auto run = ExportRun::open(source, destination, "attachments", kAttachmentsManifestHeader, options);
  if (!run) return std::unexpected(std::move(run.error()));

  Extraction extraction(source, *run);
  for (std::size_t position = 0; position < run->items().size(); ++position) {
    // Checked between items, so an item under way is completed. A cancelled run still leaves its
    // manifest and report for what was done.
    if (run->cancel_requested()) break;
    extraction.process(position, run->items()[position]);
    run->progress(position + 1);
  }

  // Closing the manifest can add a warning to the ledger, and finishing moves the ledger out of
  // the run, so this order keeps the warning in the report.
  if (auto closed = run->close_manifest(); !closed) return std::unexpected(std::move(closed.error()));
  return std::move(*run).finish();
}

}  // namespace archive
