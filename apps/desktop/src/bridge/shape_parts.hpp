// shape_parts.hpp - the pieces that more than one reply shares: a listing row's members, the
// index status object and the attachment counts object.
#pragma once

#include "service/export/export_job.hpp"
#include "service/listing/message_page.hpp"
#include "service/search/index_status.hpp"
#include "shell/bridge/json_writer.hpp"

namespace shell {

/// The eight members of a listing row (id to sizeBytes), without the braces, so that a search hit
/// can add its own member.
void write_row_members(JsonWriter& out, const service::MessageRow& row);

/// {"state":…,"indexed":…,"total":…,"attachments":…,"elapsedMs":…,"error":…}
void write_index_status(JsonWriter& out, const service::IndexStatus& status);

/// {"exact":…,"converted":…,"preservedRaw":…,"unsupported":…,"failed":…}, in an export summary
/// (the service's counts) and in a saved EML file's reply (the EML writer's counts).
template <typename Counts>
void write_attachment_counts(JsonWriter& out, const Counts& counts) {
  out.begin_object();
  out.key("exact");
  out.unsigned_number(counts.exact);
  out.key("converted");
  out.unsigned_number(counts.converted);
  out.key("preservedRaw");
  out.unsigned_number(counts.preserved_raw);
  out.key("unsupported");
  out.unsigned_number(counts.unsupported);
  out.key("failed");
  out.unsigned_number(counts.failed);
  out.end_object();
}

}  // namespace shell
