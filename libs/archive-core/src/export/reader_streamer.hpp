// reader_streamer.hpp - an item reader seen as the MIME writer's attachment streamer, for a
// converting thread that reads the archive through a reader of its own.
#pragma once

#include <expected>
#include <string>

#include "archive/mime/attachment_streamer.hpp"
#include "archive/source/item_reader.hpp"

namespace archive {

class ReaderStreamer final : public AttachmentStreamer {
 public:
  /// Borrows the reader, which must outlive it.
  explicit ReaderStreamer(ItemReader& reader) noexcept : reader_(&reader) {}

  [[nodiscard]] std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data,
                                                                   const ChunkSink& sink) override {
    return reader_->stream_attachment(AttachmentData{NodeData{data.data_block_id}}, sink);
  }

 private:
  ItemReader* reader_;
};

}  // namespace archive
