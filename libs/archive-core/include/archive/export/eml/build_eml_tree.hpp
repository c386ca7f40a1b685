// build_eml_tree.hpp - one mail item turned into a MIME part tree with its header block.
//
// The builder never fails: whatever it cannot carry over faithfully becomes a notice, a note
// or an attachment record in the report the caller passes in. The header block holds the
// carried-over transport headers, the generated address, subject, date and identifier
// headers and "MIME-Version: 1.0"; the root part holds the bodies (alternative and related
// where there are several) and the attachments (mixed). Attached messages are built by a
// nested call whose notices, notes and records land in the same report.
//
//   archive::EmlReport report;
//   archive::MimeMessage message = archive::build_eml_tree(item, report, {}, streamer);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/export/eml/eml_report.hpp"
#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/mime_part.hpp"
#include "archive/source/message_record.hpp"

namespace archive {

/// Deepest attached message the builder reconstructs; the item model stops far earlier, so
/// this only guards against a record built by hand or by a damaged reader.
inline constexpr std::size_t kMaxAttachedMessageDepth = 32;

/// archive::build_eml_tree
///
/// Builds the message for `item`. `attachment_path` is empty for the item itself and the
/// path of the holding attachment for an attached message; it names the records' paths and
/// decides whether the report's `body_origin` is set (only for the item itself). `streamer`
/// reads message/* and multipart/* attachment data held in the archive; other attachment data
/// stays in the archive as stream references in the tree.
[[nodiscard]] MimeMessage build_eml_tree(const MessageRecord& item, EmlReport& report,
                                         std::span<const std::uint64_t> attachment_path, AttachmentStreamer& streamer);

}  // namespace archive
