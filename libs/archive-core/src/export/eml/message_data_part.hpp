// message_data_part.hpp - message/* and multipart/* attachment data, which may not be encoded.
//
// Such data is read in whole and written byte for byte when its line ends and lengths allow,
// with its line ends repaired when that is all it needs, and as an application/octet-stream
// attachment when it is binary or too large to read in. Multipart data stands only as a whole
// part with its own header section and boundary; without them it is opaque bytes too.
#pragma once

#include <optional>
#include <string>

#include "archive/export/eml/eml_report.hpp"
#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/mime_part.hpp"
#include "archive/source/message_record.hpp"

namespace archive::eml_detail {

/// Declared sizes from this on are not read in: 64 MiB and one byte.
inline constexpr std::uint64_t kMessageDataReadLimit = 0x4000001;

/// The built part, where there is one, and whether it goes among the inline parts.
struct MessageDataPart {
  std::optional<MimePart> part;
  bool may_be_inline = false;
};

/// What the part is built from.
struct MessageData {
  const AttachmentData& data;
  std::uint64_t declared_size = 0;
  const std::string& content_type;
  const std::optional<std::string>& name;
  std::string headers;  // the part's own header lines, used when the bytes stand as they are
};

/// Builds the part and fills `record`'s outcome, detail, bytes and digest (its record index
/// is the next one of `report`).
[[nodiscard]] MessageDataPart build_message_data_part(MessageData input, AttachmentRecord& record, EmlReport& report,
                                                      AttachmentStreamer& streamer);

/// The attachment data as the writer's stream reference.
[[nodiscard]] AttachmentDataRef data_reference(AttachmentDataKind kind, const NodeData& node,
                                               std::uint64_t declared_size) noexcept;

/// A base64 leaf for the data: a copy of bytes held in memory, else a stream reference.
[[nodiscard]] MimePart base64_leaf(std::optional<std::uint64_t> record_index, std::string headers,
                                   const AttachmentData& data, AttachmentDataKind kind, std::uint64_t declared_size);

}  // namespace archive::eml_detail
