// write_eml.hpp - the EML writer's one entry point: an item written as a whole message.
//
// `write_eml` builds the item's MIME tree, writes the header block and the tree through a
// hashing writer into the caller's sink, streaming attachment data from the archive on the
// way, and returns the report with either the byte count and SHA-256 of what the sink
// accepted or the sink's error. The same item and seed always give the same bytes. The sink
// is never flushed or closed here.
//
//   archive::SourceStreamer streamer(source);
//   archive::EmlWriteResult result = archive::write_eml(item, streamer, item.nid, sink);
//   if (result.outcome) manifest.add(result.outcome->sha256);
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "archive/export/eml/eml_report.hpp"
#include "archive/io/byte_sink.hpp"
#include "archive/mime/attachment_streamer.hpp"
#include "archive/mime/mime_write_context.hpp"
#include "archive/source/message_record.hpp"

namespace archive {

struct EmlWriteResult {
  /// The whole message reached the sink.
  struct Written {
    std::uint64_t bytes = 0;  // bytes the sink accepted
    std::string sha256;       // of exactly those bytes, 64 lower-case hex digits
  };

  EmlReport report;  // complete also after a write error
  std::expected<Written, WriteError> outcome;
};

/// archive::write_eml
///
/// Writes `item` to `sink`, multipart boundaries numbered from `boundary_seed`. A write error
/// stops the output at once; the report then holds every notice, note and record of the
/// builder, with the outcomes of the parts finished before the error applied. Attachment data
/// that cannot be read completely is not a write error: only its record turns Failed.
[[nodiscard]] EmlWriteResult write_eml(const MessageRecord& item, AttachmentStreamer& streamer,
                                       std::uint64_t boundary_seed, ByteSink& sink);

/// Puts the writer's part outcomes into the report's attachment records, in list order: a
/// written part sets the record's byte count and digest, a failed one turns the record Failed.
/// Outcomes naming a record that does not exist are dropped.
void apply_part_outcomes(EmlReport& report, std::vector<PartOutcome> outcomes);

}  // namespace archive
