// render_message_body.hpp - the bodies of one item as the reading pane shows them.
//
// At most one HTML body, made display-safe with the message's inline images embedded as data
// URLs (so the page never fetches anything), and at most one text body; each with its tab
// label, whether the message's formatting survived, how many remote images were blocked, and
// notes that say in plain words what is not shown. Which bodies exist and where they came from
// is the body selection's decision (`archive::select_body`); this decides how they are shown.
//
//   const service::RenderedBody shown = service::render_message_body(record, stream);
//   for (const service::MessageBody& body : shown.bodies) tabs.add(body.label, body.content);
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "archive/source/message_record.hpp"
#include "service/body/message_body.hpp"

namespace service {

/// Largest attachment, by the size its record gives, embedded as an inline image.
inline constexpr std::uint64_t MAX_INLINE_IMAGE_BYTES = 10'485'760;
/// Largest sum of the sizes of the images embedded into one body.
inline constexpr std::uint64_t MAX_INLINE_IMAGES_TOTAL = 41'943'040;

/// What `render_message_body` gives back.
struct RenderedBody {
  /// The HTML body (when there is one) first, then the text body (when there is one).
  std::vector<MessageBody> bodies;
  /// The content ids the HTML body refers to (ASCII lower case, percent-decoded); from them the
  /// item view marks attachments as inline.
  std::set<std::string> referenced_content_ids;
  /// The body selection's warnings, for the item view's own.
  std::vector<std::string> warnings;
};

/// Delivers an attachment's bytes to the sink, as `archive::ArchiveSource::stream_attachment`
/// does; the view passes that operation of its open source.
using AttachmentStreamer =
    std::function<std::expected<void, std::string>(const archive::AttachmentData&, const archive::AttachmentSink&)>;

/// service::render_message_body
///
/// Chooses the bodies with `archive::select_body`, embeds the referenced inline images (read
/// through `stream`, only those the HTML refers to, each at most `MAX_INLINE_IMAGE_BYTES` and
/// all together at most `MAX_INLINE_IMAGES_TOTAL` by their recorded sizes, and only when their
/// first bytes are those of a common image format), decodes the HTML by its charset label and
/// byte-order mark and makes it display-safe. Infallible: what cannot be shown becomes a note.
[[nodiscard]] RenderedBody render_message_body(const archive::MessageRecord& record, const AttachmentStreamer& stream);

/// service::rtf_loss_notes
///
/// "Not shown: {}." for each conversion text "not representable outside the kept RTF part: "
/// followed by R, unless R begins "RTF formatting" (the fixed RTF note says so already), in
/// order; other texts give nothing.
[[nodiscard]] std::vector<std::string> rtf_loss_notes(const std::vector<std::string>& conversions);

}  // namespace service
