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
/// and in a saved EML file's reply.
void write_attachment_counts(JsonWriter& out, const service::AttachmentCounts& counts);

}  // namespace shell
