// attachment_parts.hpp - every attachment of a message as a part, a record, or both.
//
// Each attachment adds exactly one attachment record to the report, in attachment order (an
// attached message's own records before its own). File and OLE data become base64 leaves,
// streamed later when the data is still in the archive; message/* and multipart/* data is
// read in and written as it stands where it can be; attached messages are built by a nested
// call; links, unsupported and unreadable attachments are reported only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/export/eml/eml_report.hpp"
#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/mime_part.hpp"
#include "archive/source/message_record.hpp"

namespace archive::eml_detail {

/// The parts of a message's attachments, each list in attachment order.
struct AttachmentParts {
  std::vector<MimePart> inline_parts;    // referenced by the HTML body; go into the related part
  std::vector<MimePart> attached_parts;  // go into the mixed part
};

/// What the message being built tells its attachments.
struct HoldingMessage {
  const MessageRecord& item;
  std::span<const std::uint64_t> attachment_path;
  std::span<const std::string> cid_references;
  bool has_html_body = false;
};

[[nodiscard]] AttachmentParts build_attachment_parts(const HoldingMessage& holder, EmlReport& report,
                                                     AttachmentStreamer& streamer);

}  // namespace archive::eml_detail
