// attachment_streamer.hpp - how the MIME writer pulls attachment data out of the archive.
//
// Attachment data that still lies in the archive is held in the part tree only as a reference;
// while its part is written, the writer asks the streamer to deliver the bytes chunk by chunk,
// so an attachment of any size passes through without being held whole. The archive source
// implements this interface over its data nodes.
//
//   class ArchiveSource : public archive::AttachmentStreamer {
//     std::expected<void, std::string> stream_attachment(const archive::AttachmentDataRef& data,
//                                                        const archive::ChunkSink& sink) override;
//   };
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace archive {

/// What kind of attachment data a reference points at.
enum class AttachmentDataKind : std::uint8_t {
  FileData,   // the bytes of an ordinary file attachment
  OleObject,  // the storage bytes of an OLE object
};

/// Where an attachment's bytes lie in the archive, copied from the item model's file or OLE
/// data, with the size that the archive declares for them (which the writer checks).
struct AttachmentDataRef {
  AttachmentDataKind kind = AttachmentDataKind::FileData;
  std::uint64_t data_block_id = 0;  // block id of the data node holding the bytes
  std::uint64_t declared_size = 0;

  friend bool operator==(const AttachmentDataRef&, const AttachmentDataRef&) = default;
};

/// Takes one chunk; an error text ends the stream and is passed back by the streamer.
using ChunkSink = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

class AttachmentStreamer {
 public:
  virtual ~AttachmentStreamer() = default;

  /// Delivers the bytes of `data` to `sink` in order, one call per chunk. Returns success, the
  /// first error the sink returned, or the read error as text. Does not compare the delivered
  /// count with `declared_size`; the caller does.
  [[nodiscard]] virtual std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data,
                                                                           const ChunkSink& sink) = 0;
};

}  // namespace archive
