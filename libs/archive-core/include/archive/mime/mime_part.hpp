// mime_part.hpp - one item held as a tree of MIME parts, ready for the writer.
//
// The EML builder makes the tree: header texts in final form, bodies as bytes, attachments
// held in memory as bytes or, when their data still lies in the archive, as a reference that
// the writer streams. Every header text is a run of complete lines ending CR LF, or empty.
// The tree owns all its texts and buffers; an `Embedded` part owns its nested message.
//
//   archive::MimeMessage message{
//       .root = archive::MimePart{archive::part_body::Leaf{
//           .headers = "Content-Type: text/plain; charset=utf-8\r\n",
//           .content = archive::leaf_content::Bytes{to_bytes("Hello\r\n")},
//           .encoding = archive::TransferEncoding::SevenBit}},
//       .header_block = "Subject: Hi\r\nMIME-Version: 1.0\r\n"};
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/transfer_encoding.hpp"

namespace archive {

struct MimePart;
struct MimeMessage;

namespace leaf_content {

/// The body bytes, unencoded, held in the tree.
struct Bytes {
  std::vector<std::uint8_t> bytes;
};

/// Body text held in the string it was chosen in, so that a large plain-text body is not
/// copied once more on its way into the tree.
struct Text {
  std::string text;
};

/// A copy of an attachment's data reference; its bytes are streamed while the part is written.
/// REQUIRES: the leaf's encoding is Base64.
struct Stream {
  AttachmentDataRef data;
};

}  // namespace leaf_content

using LeafContent = std::variant<leaf_content::Bytes, leaf_content::Stream, leaf_content::Text>;

/// The bytes a leaf holds in the tree (`Bytes` or `Text`); none for streamed data.
[[nodiscard]] inline std::optional<std::span<const std::uint8_t>> held_bytes(const LeafContent& content) noexcept {
  if (const auto* bytes = std::get_if<leaf_content::Bytes>(&content))
    return std::span<const std::uint8_t>(bytes->bytes);
  if (const auto* text = std::get_if<leaf_content::Text>(&content)) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text->text.data()), text->text.size());
  }
  return std::nullopt;
}

namespace part_body {

/// A single body.
struct Leaf {
  std::optional<std::uint64_t> record_index;  // the attachment record this part reports to
  std::string headers;                        // never a Content-Transfer-Encoding line
  LeafContent content;
  TransferEncoding encoding = TransferEncoding::SevenBit;
};

/// A multipart body; the writer adds its Content-Type line with the boundary.
struct Multipart {
  std::string headers;  // lines other than Content-Type
  std::vector<MimePart> children;
  std::string_view subtype;  // a fixed text: "alternative", "mixed" or "related"
};

/// A body written byte for byte (message/* and multipart/* attachments in final form).
struct Raw {
  std::string headers;
  std::vector<std::uint8_t> bytes;
};

/// An attached message, written as the body of a message/rfc822 part.
struct Embedded {
  std::optional<std::uint64_t> record_index;
  std::string headers;
  std::unique_ptr<MimeMessage> message;  // never null in a built tree; null is written as empty
};

}  // namespace part_body

using PartBody = std::variant<part_body::Leaf, part_body::Multipart, part_body::Raw, part_body::Embedded>;

/// One node of the tree.
struct MimePart {
  PartBody body;
};

/// One message: its header lines in final form, then its root part.
struct MimeMessage {
  MimePart root;
  std::string header_block;  // each line ends CR LF; no empty line at the end
};

}  // namespace archive
