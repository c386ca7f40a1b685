// context_node.hpp - what a written property or table context hands to the node layer, and
// how it becomes a node or a subnode of the archive.
//
// A context writes its heap blocks and the data of its subnode-stored values into the
// `ArchiveBuilder`, and returns the heap's top block id with the subnode entries its values
// need. The layer above decides where the context lives: a node of its own (a folder, an item,
// the name-to-id map) or a subnode of another node (a message's recipient or attachment table,
// an attachment's properties), and adds the entries of its own subnodes beside them.
//
//   SubnodeIds ids;
//   WrittenContext table = recipients.write(builder, ids);
//   WrittenContext message = properties.write(builder, ids);
//   add_context_node(builder, {.nid = item, .nid_parent = folder}, message,
//                    {{context_subnode(builder, 0x692, table)}});
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pff/nodes.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/block_format.hpp"
#include "pst_writer/ltp/heap_writer.hpp"

namespace pst_writer::ltp {

/// Node type of the subnodes that hold a context's large values and row matrices.
inline constexpr std::uint32_t kLtpNidType = 0x1F;

/// Hands out subnode ids, unique among the subnodes of one node.
class SubnodeIds {
 public:
  explicit SubnodeIds(std::uint32_t first_index = 1) noexcept : next_index_(first_index) {}
  [[nodiscard]] pff::Nid next(std::uint32_t type = kLtpNidType) noexcept { return make_nid(type, next_index_++); }

 private:
  std::uint32_t next_index_;
};

/// A context as written: where its heap is, the subnodes its values need, and the heap image
/// it was written from (where each allocation landed).
struct WrittenContext {
  pff::Bid bid_data = 0;
  std::vector<SubnodeEntry> subnodes;
  HeapImage heap;
};

/// Adds `context` as node `node.nid` (node.bid_data and node.bid_sub are filled in): its subnode
/// tree holds the context's subnodes and `more`. Returns the node entry as added.
pff::NbtEntry add_context_node(ArchiveBuilder& builder, pff::NbtEntry node, const WrittenContext& context,
                               std::span<const SubnodeEntry> more = {});

/// The entry under which `context` is a subnode `nid` of another node, with a subnode tree of
/// its own holding its subnodes and `more` (none: bid_sub 0).
[[nodiscard]] SubnodeEntry context_subnode(ArchiveBuilder& builder, pff::Nid nid, const WrittenContext& context,
                                           std::span<const SubnodeEntry> more = {});

}  // namespace pst_writer::ltp
