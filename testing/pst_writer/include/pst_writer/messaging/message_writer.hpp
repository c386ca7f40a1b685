// message_writer.hpp - writes a message as a node of its own (an item) or as the subnode of an
// attachment (an attached message): its property context, recipient table (0x692),
// attachment table (0x671) and one property context per attachment object (type 0x05).
//
//   const pff::NbtEntry node = write_message(builder, {.nid = 0x200024, .nid_parent = inbox}, mail);
//   const AttachmentObject object = write_attachment_object(builder, AttachmentDraft::file("a", data));
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pff/nodes.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ltp/property_value.hpp"
#include "pst_writer/messaging/message_draft.hpp"

namespace pst_writer::messaging {

/// The blocks of a message or attachment object as written.
struct WrittenObject {
  pff::Bid bid_data = 0;
  pff::Bid bid_sub = 0;
};

/// The properties of `draft` as its context stores them (the named fields, then `extra`).
[[nodiscard]] std::vector<ltp::Property> message_properties(const MessageDraft& draft);

/// Writes `draft` as node `node.nid` under `node.nid_parent`; returns the entry as added.
pff::NbtEntry write_message(ArchiveBuilder& builder, pff::NbtEntry node, const MessageDraft& draft);

/// Writes `draft` without a node: the blocks an attachment's object subnode points at.
/// `ancestors` holds the data blocks of the messages above it, nearest last (for `LoopBack`).
WrittenObject write_message_object(ArchiveBuilder& builder, const MessageDraft& draft,
                                   std::vector<pff::Bid> ancestors = {});

/// Writes one attachment object (its property context with its subnodes); `ancestors` as above,
/// the message holding it last.
WrittenObject write_attachment_object(ArchiveBuilder& builder, const AttachmentDraft& draft,
                                      std::span<const pff::Bid> ancestors = {});

}  // namespace pst_writer::messaging
