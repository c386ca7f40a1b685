// locked_streamer.hpp - an attachment streamer that takes a lock around every stream, so
// that several converting threads can share one archive source, whose calls need exclusive
// use. Every other call on that source must take the same lock while the streamer is shared.
#pragma once

#include <expected>
#include <mutex>
#include <string>

#include "archive/mime/attachment_streamer.hpp"

namespace archive {

class LockedStreamer final : public AttachmentStreamer {
 public:
  /// Borrows both; they must outlive it.
  LockedStreamer(AttachmentStreamer& streamer, std::mutex& source_lock) noexcept
      : streamer_(&streamer), source_lock_(&source_lock) {}

  [[nodiscard]] std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data,
                                                                   const ChunkSink& sink) override {
    const std::lock_guard lock(*source_lock_);
    return streamer_->stream_attachment(data, sink);
  }

 private:
  AttachmentStreamer* streamer_;
  std::mutex* source_lock_;
};

}  // namespace archive
