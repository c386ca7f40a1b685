// saved_eml.hpp - what saving one item as an EML file reports back to the page, and how the
// EML writer's report is condensed into it.
//
// The writer's report can be long (one record per attachment at every depth, a notice per
// oddity, a note per conversion); the page gets the counts, one status word and a short list
// of distinct notes, worst news first.
//
//   archive::EmlReport report = ...;   // from write_eml
//   service::SavedEml saved{.path = shown, .bytes = n, .status = service::saved_eml_status(report),
//                           .attachments = archive::count_attachment_outcomes(report.attachments),
//                           .notes = service::saved_eml_notes(report)};
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/export/attachment_record.hpp"
#include "archive/export/eml/eml_report.hpp"
#include "archive/ledger/export_report.hpp"

namespace service {

/// The most notes a SavedEml carries.
inline constexpr std::size_t MAX_SAVED_EML_NOTES = 20;

/// A plain record; the bridge writes it as JSON under the keys in the comments, in this order.
struct SavedEml {
  std::string path;                                           // "path": as in SavedAttachment
  std::uint64_t bytes = 0;                                    // "bytes": bytes written to the file
  archive::ExportStatus status = archive::ExportStatus::Complete;  // "status": never Cancelled
  archive::AttachmentCounts attachments;  // "attachments": {exact, converted, preservedRaw, unsupported, failed}
  std::vector<std::string> notes;         // "notes": at most MAX_SAVED_EML_NOTES

  friend bool operator==(const SavedEml&, const SavedEml&) = default;
};

/// service::saved_eml_status
///
/// The first that holds: Incomplete when an attachment record Failed; CompleteWithWarnings
/// when one is Unsupported or PreservedRaw, or there is a notice; CompleteWithConversions when
/// one is Converted, or there is a conversion note; Complete otherwise.
[[nodiscard]] archive::ExportStatus saved_eml_status(const archive::EmlReport& report);

/// service::saved_eml_notes
///
/// The notices' details, then "Attachment {name}: {detail}" for every record that is
/// PreservedRaw, Unsupported or Failed ("(no name)" and an empty detail where absent), then
/// the conversion notes, each list in report order; a repeat of a note already taken is
/// skipped, and nothing is taken after MAX_SAVED_EML_NOTES.
[[nodiscard]] std::vector<std::string> saved_eml_notes(const archive::EmlReport& report);

}  // namespace service
