// context_node.cpp - attaching written contexts to nodes and subnodes.
#include "pst_writer/ltp/context_node.hpp"

namespace pst_writer::ltp {
namespace {

pff::Bid subnode_tree(ArchiveBuilder& builder, const WrittenContext& context, std::span<const SubnodeEntry> more) {
  std::vector<SubnodeEntry> entries = context.subnodes;
  entries.insert(entries.end(), more.begin(), more.end());
  return builder.add_subnode_tree(std::move(entries));
}

}  // namespace

pff::NbtEntry add_context_node(ArchiveBuilder& builder, pff::NbtEntry node, const WrittenContext& context,
                               std::span<const SubnodeEntry> more) {
  node.bid_data = context.bid_data;
  node.bid_sub = subnode_tree(builder, context, more);
  builder.add_node(node);
  return node;
}

SubnodeEntry context_subnode(ArchiveBuilder& builder, pff::Nid nid, const WrittenContext& context,
                             std::span<const SubnodeEntry> more) {
  return SubnodeEntry{nid, context.bid_data, subnode_tree(builder, context, more)};
}

}  // namespace pst_writer::ltp
