// write_eml.cpp - building, writing and hashing one item, and completing its records.
#include "archive/export/eml/write_eml.hpp"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "archive/export/eml/build_eml_tree.hpp"
#include "archive/hash/hashing_writer.hpp"
#include "archive/mime/mime_writer.hpp"

namespace archive {

EmlWriteResult write_eml(const MessageRecord& item, AttachmentStreamer& streamer, std::uint64_t boundary_seed,
                         ByteSink& sink) {
  EmlWriteResult result{.report = {}, .outcome = EmlWriteResult::Written{}};
  std::expected<void, WriteError> written;
  MimeWriteContext context{.seed = boundary_seed, .boundary_counter = 0, .outcomes = {}};
  {
    const MimeMessage message = build_eml_tree(item, result.report, {}, streamer);
    HashingWriter hashing(sink);
    written = hashing.write_all(message.header_block);
    if (written) written = write_mime_part(context, message.root, hashing, streamer);
    if (written) {
      auto finished = std::move(hashing).finish();
      if (finished) {
        result.outcome = EmlWriteResult::Written{.bytes = finished->bytes, .sha256 = std::move(finished->sha256)};
      } else {
        written = std::unexpected(std::move(finished.error()));
      }
    }
  }
  if (!written) result.outcome = std::unexpected(std::move(written.error()));
  apply_part_outcomes(result.report, std::move(context.outcomes));
  return result;
}

void apply_part_outcomes(EmlReport& report, std::vector<PartOutcome> outcomes) {
  for (PartOutcome& outcome : outcomes) {
    if (outcome.record_index >= report.attachments.size()) continue;
    AttachmentRecord& record = report.attachments[outcome.record_index];
    if (auto* done = std::get_if<part_outcome::Written>(&outcome.result)) {
      record.bytes = done->bytes;
      record.sha256 = std::move(done->sha256);
    } else {
      record.outcome = AttachmentOutcome::Failed;
      record.bytes.reset();
      record.sha256.reset();
      record.detail = fmt::format("attachment data could not be read completely: {}",
                                  std::get<part_outcome::Failed>(outcome.result).message);
    }
  }
}

}  // namespace archive
