// attachment_record.hpp - what became of one attachment in an export.
//
// The EML writer adds one record per attachment to the report of each message it writes, the
// attachment extractor makes one per attachment it handles, and the export ledger counts them
// and writes them out. Records are plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

/// How one attachment came through; numeric values 0 to 4.
enum class AttachmentOutcome : std::uint8_t {
  Exact = 0,         // content written unchanged
  Converted = 1,     // content written after a change such as a normalisation
  PreservedRaw = 2,  // content kept in its raw stored form instead of being reconstructed
  Unsupported = 3,   // the attachment cannot be represented (e.g. the archive holds no content)
  Failed = 4,        // its content cannot be produced
};

/// The variant's name as written in reports ("Exact", "PreservedRaw", ...).
[[nodiscard]] std::string_view to_string(AttachmentOutcome outcome) noexcept;

struct AttachmentRecord {
  std::uint32_t item = 0;           // node id of the top-level item
  std::vector<std::uint64_t> path;  // attachment positions from the top-level item down
  std::optional<std::string> name;  // the attachment's display name, if it has one
  std::int64_t method = -1;         // stored attachment method; -1 when none is stored
  AttachmentOutcome outcome = AttachmentOutcome::Exact;
  std::optional<std::string> detail;      // why the outcome is what it is
  std::optional<std::uint64_t> bytes;     // content bytes produced
  std::optional<std::string> sha256;      // of those bytes, 64 lower-case hex digits
  std::optional<std::string> content_id;  // as stored
  bool inline_referenced = false;         // the holding message's HTML body refers to it

  friend bool operator==(const AttachmentRecord&, const AttachmentRecord&) = default;
};

/// Attachment records counted by outcome.
struct AttachmentCounts {
  std::uint64_t exact = 0;
  std::uint64_t converted = 0;
  std::uint64_t preserved_raw = 0;
  std::uint64_t unsupported = 0;
  std::uint64_t failed = 0;

  /// Adds one to the counter of `outcome`.
  void add(AttachmentOutcome outcome) noexcept;

  friend bool operator==(const AttachmentCounts&, const AttachmentCounts&) = default;
};

/// The records counted by outcome.
[[nodiscard]] AttachmentCounts count_attachment_outcomes(std::span<const AttachmentRecord> records) noexcept;

}  // namespace archive
