// render_message_body.hpp - the bodies of one message made ready for the reading pane: the HTML
// body made safe with the message's inline images embedded, and the text body, each labelled.
//
// Inline images are embedded only from the message itself, judged by their first bytes, within
// two size limits taken from the sizes the record declares before any byte is read.
//
//   auto stream = [&](const archive::AttachmentData& d, const archive::AttachmentSink& s) {
//     return source.stream_attachment(d, s);
//   };
//   service::RenderedBody shown = service::render_message_body(record, stream);
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "archive/source/message_record.hpp"
#include "service/body/message_body.hpp"

namespace service {

/// Largest attachment embedded as an inline image.
inline constexpr std::uint64_t MAX_INLINE_IMAGE_BYTES = 10'485'760;
/// Largest sum of the sizes of the images embedded into one body.
inline constexpr std::uint64_t MAX_INLINE_IMAGES_TOTAL = 41'943'040;

/// Reads one attachment's bytes, handing them to the sink block by block.
using AttachmentStream =
    std::function<std::expected<void, std::string>(const archive::AttachmentData&, const archive::AttachmentSink&)>;

struct RenderedBody {
  /// The HTML body when there is one, then the text body when there is one.
  std::vector<MessageBody> bodies;
  /// The content ids the HTML body refers to (lower-cased, percent-decoded); empty without one.
  std::set<std::string, std::less<>> referenced_content_ids;
  /// The body selection's warnings.
  std::vector<std::string> warnings;
};

/// The MIME type of an image recognised by its first bytes (PNG, JPEG, GIF, BMP, WebP), or
/// nothing.
[[nodiscard]] std::optional<std::string_view> sniff_image_type(std::span<const std::uint8_t> bytes) noexcept;

/// The notes a conversion from native RTF leaves: "Not shown: {}." for each part of the RTF that
/// text cannot carry, except its formatting, which the fixed RTF note already names.
[[nodiscard]] std::vector<std::string> rtf_loss_notes(std::span<const std::string> conversions);

/// Never fails: what cannot be shown is counted in a note.
[[nodiscard]] RenderedBody render_message_body(const archive::MessageRecord& message, const AttachmentStream& stream);

}  // namespace service
