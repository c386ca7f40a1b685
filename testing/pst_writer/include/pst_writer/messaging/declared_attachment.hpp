// declared_attachment.hpp - a by-value attachment whose data tree declares a size of its own
// choosing over the blocks it is given, for tests of data that holds less or more than declared.
//
//   pm::MessageDraft mail = ...;
//   pm::add_declared_attachment(builder, mail, 1, "long.bin", {block(60), block(60), block(60)}, 100);
//   pm::write_message(builder, {.nid = item, .nid_parent = folder}, mail);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/messaging/message_draft.hpp"

namespace pst_writer::messaging {

/// Adds to `draft` the attachment object at 1-based position `position`, named `name`, whose
/// data is an XBLOCK over one data block per entry of `blocks` with `declared` as its total.
void add_declared_attachment(ArchiveBuilder& builder, MessageDraft& draft, std::uint32_t position,
                             const std::string& name, const std::vector<Bytes>& blocks, std::uint32_t declared);

}  // namespace pst_writer::messaging
