// attachment_record.cpp - outcome names and counts of attachment records.
#include "archive/export/attachment_record.hpp"

namespace archive {

std::string_view to_string(AttachmentOutcome outcome) noexcept {
  switch (outcome) {
    case AttachmentOutcome::Exact:
      return "Exact";
    case AttachmentOutcome::Converted:
      return "Converted";
    case AttachmentOutcome::PreservedRaw:
      return "PreservedRaw";
    case AttachmentOutcome::Unsupported:
      return "Unsupported";
    case AttachmentOutcome::Failed:
      return "Failed";
  }
  return "Failed";
}

void AttachmentCounts::add(AttachmentOutcome outcome) noexcept {
  switch (outcome) {
    case AttachmentOutcome::Exact:
      ++exact;
      return;
    case AttachmentOutcome::Converted:
      ++converted;
      return;
    case AttachmentOutcome::PreservedRaw:
      ++preserved_raw;
      return;
    case AttachmentOutcome::Unsupported:
      ++unsupported;
      return;
    case AttachmentOutcome::Failed:
      ++failed;
      return;
  }
}

AttachmentCounts count_attachment_outcomes(std::span<const AttachmentRecord> records) noexcept {
  AttachmentCounts counts;
  for (const AttachmentRecord& record : records) counts.add(record.outcome);
  return counts;
}

}  // namespace archive
