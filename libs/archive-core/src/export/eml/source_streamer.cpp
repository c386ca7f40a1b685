// source_streamer.cpp - stream references handed to the archive source.
#include "archive/export/eml/source_streamer.hpp"

namespace archive {

std::expected<void, std::string> SourceStreamer::stream_attachment(const AttachmentDataRef& data,
                                                                   const ChunkSink& sink) {
  return source_->stream_attachment(AttachmentData{NodeData{data.data_block_id}}, sink);
}

}  // namespace archive
