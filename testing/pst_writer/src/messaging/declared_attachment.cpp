// declared_attachment.cpp - an attachment object over a data tree with a chosen total.
#include "pst_writer/messaging/declared_attachment.hpp"

#include "pff/prop_value.hpp"
#include "pst_writer/block_format.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/property_context_writer.hpp"
#include "pst_writer/messaging/property_tags.hpp"

namespace pst_writer::messaging {

void add_declared_attachment(ArchiveBuilder& builder, MessageDraft& draft, std::uint32_t position,
                             const std::string& name, const std::vector<Bytes>& blocks, std::uint32_t declared) {
  const pff::Nid data_nid = make_nid(ltp::kLtpNidType, 0x300);
  ltp::PropertyContextWriter pc;
  pc.add(ltp::Property::int32(tag::PR_ATTACH_METHOD, attach_method::kByValue));
  pc.add(ltp::Property::unicode(tag::PR_ATTACH_LONG_FILENAME, name));
  pc.add(ltp::Property::reference(tag::PR_ATTACH_DATA, pff::ptype::kBinary, data_nid));
  ltp::SubnodeIds ids(0x80);
  const ltp::WrittenContext written = pc.write(builder, ids);
  std::vector<pff::Bid> children;
  children.reserve(blocks.size());
  for (const Bytes& block : blocks) children.push_back(builder.add_block(block));
  const pff::Bid tree = builder.add_internal_block(make_data_tree_block(1, children, declared));
  const SubnodeEntry data{data_nid, tree, 0};
  draft.extra_attachment_objects.push_back(
      ltp::context_subnode(builder, make_nid(kAttachmentNidType, position), written, std::span(&data, 1)));
}

}  // namespace pst_writer::messaging
