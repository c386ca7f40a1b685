// saved_eml.cpp - the status word and the short note list of a saved EML file.
#include "service/save/saved_eml.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace service {
namespace {

using archive::AttachmentOutcome;

// False for an empty attachment list, so a report without attachments is judged by its notices and
// notes alone.
bool any_outcome(const archive::EmlReport& report, std::initializer_list<AttachmentOutcome> outcomes) {
  return std::ranges::any_of(report.attachments, [&](const archive::AttachmentRecord& record) {
    return std::ranges::find(outcomes, record.outcome) != outcomes.end();
  });
}

/// Takes distinct notes up to the limit.
class NoteList {
 public:
  // The earliest notes win: once the list is full, later ones are dropped without a sign, so
  // callers offer the gravest first.
  void offer(std::string note) {
    if (notes_.size() >= MAX_SAVED_EML_NOTES) return;
    if (std::ranges::find(notes_, note) != notes_.end()) return;
    notes_.push_back(std::move(note));
  }
  [[nodiscard]] std::vector<std::string> take() && { return std::move(notes_); }

 private:
  std::vector<std::string> notes_;
};

}  // namespace

// The tests run from worst to mildest and the first match decides: one Failed attachment among
// three Converted ones gives Incomplete, not CompleteWithConversions.
archive::ExportStatus saved_eml_status(const archive::EmlReport& report) {
  using archive::ExportStatus;
  if (any_outcome(report, {AttachmentOutcome::Failed})) return ExportStatus::Incomplete;
  if (any_outcome(report, {AttachmentOutcome::Unsupported, AttachmentOutcome::PreservedRaw}) ||
      !report.notices.empty()) {
    return ExportStatus::CompleteWithWarnings;
  }
  if (any_outcome(report, {AttachmentOutcome::Converted}) || !report.notes.empty()) {
    return ExportStatus::CompleteWithConversions;
  }
  return ExportStatus::Complete;
}

// Notices go first, then attachments, then plain notes, because the limit cuts off the tail.
std::vector<std::string> saved_eml_notes(const archive::EmlReport& report) {
  NoteList notes;
  for (const archive::EmlNotice& notice : report.notices) notes.offer(notice.detail);
  for (const archive::AttachmentRecord& record : report.attachments) {
    if (record.outcome != AttachmentOutcome::PreservedRaw && record.outcome != AttachmentOutcome::Unsupported &&
        record.outcome != AttachmentOutcome::Failed) {
      continue;
    }
    // Two unnamed attachments with the same detail give the same text, so NoteList keeps one note
    // for both.
    notes.offer(fmt::format("Attachment {}: {}", record.name.value_or("(no name)"), record.detail.value_or("")));
  }
  for (const std::string& note : report.notes) notes.offer(note);
  return std::move(notes).take();
}

}  // namespace service
