// mime_writer.hpp - writes a MIME part tree as bytes, streaming attachment data on the way.
//
// A message is written as its header block followed by `write_mime_part` on its root part
// with one fresh context; the root part's header lines continue the message's header section.
// Leaves get their Content-Transfer-Encoding line and encoded body; multiparts get a boundary
// that occurs nowhere in their content and a Content-Type line; attached messages are written
// through a hashing writer of their own. Attachment parts record their byte count and SHA-256
// (or why their data fell short) in the context. Every line end is CR LF.
//
//   archive::MimeWriteContext context{.seed = node_id};
//   auto done = sink.write_all(message.header_block);
//   if (done) done = archive::write_mime_part(context, message.root, sink, streamer);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/io/byte_sink.hpp"
#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/mime_part.hpp"
#include "archive/mime/mime_write_context.hpp"

namespace archive {

/// Deepest part nesting the writer accepts; a built tree stays far below it.
inline constexpr std::size_t kMaxPartNesting = 128;

/// Writes `part` and everything below it. Returns the first error of `writer`, after which
/// nothing more is written (outcomes appended so far stay in the context), or an error of kind
/// Other for a tree nested deeper than kMaxPartNesting, before anything is written. Attachment
/// data that cannot be read completely is not an error: the part ends after the bytes that
/// arrived and its outcome says Failed.
[[nodiscard]] std::expected<void, WriteError> write_mime_part(MimeWriteContext& context, const MimePart& part,
                                                              ByteSink& writer, AttachmentStreamer& source);

/// "=_archive_" + seed in 16 lower-case hex digits + "_" + counter in at least 4 digits.
[[nodiscard]] std::string format_boundary(std::uint64_t seed, std::uint32_t counter);

/// Whether the part holds 8-bit data written unencoded (7bit/8bit leaves, raw parts' headers
/// and bytes, attached messages' header blocks and parts).
[[nodiscard]] bool part_needs_8bit(const MimePart& part);

/// Whether `boundary` occurs in the part's header texts or unencoded bodies.
[[nodiscard]] bool part_contains_boundary(const MimePart& part, std::string_view boundary);

}  // namespace archive
