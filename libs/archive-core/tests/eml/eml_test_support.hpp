// eml_test_support.hpp - in-memory records and streamer and tree descriptions for the EML tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/export/eml/eml_report.hpp"
#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/mime_part.hpp"
#include "archive/source/message_record.hpp"
#include "mime_test_support.hpp"

namespace archive::eml_testing {

using archive::testing::bytes_of;
using archive::testing::check_with_python;
using archive::testing::hex_of;
using archive::testing::text_of;

[[nodiscard]] std::string sha256_of(std::span<const std::uint8_t> bytes);

/// Data nodes held in memory by block id; a node may deliver fewer bytes than it holds, or
/// fail after some bytes, to stand for a damaged archive.
class MemoryStreamer final : public AttachmentStreamer {
 public:
  struct Node {
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> deliver_only;  // bytes delivered before the stream ends quietly
    std::optional<std::string> fail_with;     // error after the delivered bytes
  };

  std::map<std::uint64_t, Node> nodes;
  std::size_t chunk_size = 1000;
  std::vector<AttachmentDataRef> requested;

  std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data, const ChunkSink& sink) override;
};

/// A plain e-mail item with a sender, one To recipient, a subject, a time and a text body.
[[nodiscard]] MessageRecord simple_item(std::uint32_t nid = 0x200024);

/// A by-value file attachment held in memory.
[[nodiscard]] Attachment file_attachment(std::uint64_t index, std::optional<std::string> name,
                                         std::vector<std::uint8_t> bytes);

/// A file attachment whose bytes are the data node `bid`, declared as `size` bytes.
[[nodiscard]] Attachment node_attachment(std::uint64_t index, std::string name, std::uint64_t bid, std::uint64_t size);

/// The MIME tree built for an item, with its report.
struct BuiltEml {
  MimeMessage message;
  EmlReport report;
};

/// `item`'s tree, its attachment data streamed from `streamer` (an empty one when not given).
[[nodiscard]] BuiltEml build(const MessageRecord& item, MemoryStreamer& streamer);
[[nodiscard]] BuiltEml build(const MessageRecord& item);

/// The tree's shape: a leaf by its content type, a multipart as "subtype(children,...)", an
/// attached message as "message/rfc822[its root]".
[[nodiscard]] std::string describe(const MimePart& part);

/// The header text of a leaf, raw or embedded part found depth first by content type.
[[nodiscard]] const MimePart* find_part(const MimePart& root, std::string_view content_type);
[[nodiscard]] std::string_view part_headers(const MimePart& part);

}  // namespace archive::eml_testing
