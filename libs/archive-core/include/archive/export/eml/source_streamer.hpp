// source_streamer.hpp - an opened archive seen as the MIME writer's attachment streamer.
//
// The writer and the builder hold attachment data only as a data-node reference; this
// adapter hands such a reference to `ArchiveSource::stream_attachment`, which delivers the
// node's bytes block by block. It borrows the source, which must outlive it.
//
//   archive::SourceStreamer streamer(source);
//   auto result = archive::write_eml(item, streamer, item.nid, sink);
#pragma once

#include <expected>
#include <string>

#include "archive/mime/attachment_streamer.hpp"
#include "archive/source/archive_source.hpp"

namespace archive {

class SourceStreamer final : public AttachmentStreamer {
 public:
  explicit SourceStreamer(ArchiveSource& source) noexcept : source_(&source) {}

  /// Streams the data node named by `data`; the read error or the sink's error comes back as
  /// text. The delivered count is not compared with `declared_size`.
  [[nodiscard]] std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data,
                                                                   const ChunkSink& sink) override;

 private:
  ArchiveSource* source_;
};

}  // namespace archive
