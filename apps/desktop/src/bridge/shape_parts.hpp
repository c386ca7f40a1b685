// shape_parts.hpp - the pieces that more than one reply shares: a listing row's members, the
// index status object and the attachment counts object.
#pragma once

#include "service/export/export_job.hpp"
#include "service/listing/message_page.hpp"
#include "service/search/index_status.hpp"
#include "text/json_writer.hpp"

namespace shell {

/// The eight members of a listing row (id to sizeBytes), without the braces, so that a search hit
/// can add its own member.
void write_row_members(text::JsonWriter& out, const service::MessageRow& row);

/// {"state":…,"indexed":…,"total":…,"attachments":…,"elapsedMs":…,"error":…}
void write_index_status(text::JsonWriter& out, const service::IndexStatus& status);

/// {"exact":…,"converted":…,"preservedRaw":…,"unsupported":…,"failed":…}, in an export summary
/// (the service's counts) and in a saved EML file's reply (the EML writer's counts).
template <typename Counts>
void write_attachment_counts(text::JsonWriter& out, const Counts& counts) {
  out.begin_object();
  out.member("exact", counts.exact);
  out.member("converted", counts.converted);
  out.member("preservedRaw", counts.preserved_raw);
  out.member("unsupported", counts.unsupported);
  out.member("failed", counts.failed);
  out.end_object();
}

}  // namespace shell
