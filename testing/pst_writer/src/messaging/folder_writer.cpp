// folder_writer.cpp - the store, folder contexts and the tables beside them.
#include "pst_writer/messaging/folder_writer.hpp"

#include "pff/prop_value.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/property_context_writer.hpp"
#include "pst_writer/ltp/table_context_writer.hpp"
#include "pst_writer/messaging/property_tags.hpp"

namespace pst_writer::messaging {
namespace {

using ltp::Property;

constexpr std::uint32_t kHierarchyTableType = 0x0D;
constexpr std::uint32_t kContentsTableType = 0x0E;

// Any 16 bytes serve: readers take only the nid at the end of the entry id.
constexpr std::uint8_t kProviderUid[16] = {0x51, 0x75, 0x69, 0x6C, 0x6C, 0x6D, 0x65, 0x72,
                                           0x65, 0x54, 0x65, 0x73, 0x74, 0x53, 0x74, 0x72};

std::uint32_t sibling(std::uint32_t nid, std::uint32_t type) { return (nid & ~std::uint32_t{0x1F}) | type; }

}  // namespace

Bytes folder_entry_id(std::uint32_t nid) {
  Bytes id;
  append_le(id, std::uint32_t{0});  // flags
  for (const std::uint8_t byte : kProviderUid) id.push_back(byte);
  append_le(id, nid);
  return id;
}

pff::NbtEntry write_message_store(ArchiveBuilder& builder, const StoreDraft& draft) {
  ltp::PropertyContextWriter pc;
  if (draft.display_name) pc.add(Property::unicode(tag::PR_DISPLAY_NAME, *draft.display_name));
  pc.add(Property::binary(tag::PR_RECORD_KEY, Bytes(std::begin(kProviderUid), std::end(kProviderUid))));
  if (draft.ipm_subtree_entry_id) {
    pc.add(Property::binary(tag::PR_IPM_SUBTREE_ENTRYID, *draft.ipm_subtree_entry_id));
  } else if (draft.ipm_subtree) {
    pc.add(Property::binary(tag::PR_IPM_SUBTREE_ENTRYID, folder_entry_id(*draft.ipm_subtree)));
  }
  for (const Property& property : draft.extra) pc.add(property);
  ltp::SubnodeIds ids;
  return ltp::add_context_node(builder, {.nid = well_known_nid::kMessageStore}, pc.write(builder, ids));
}

pff::NbtEntry write_folder(ArchiveBuilder& builder, const FolderDraft& draft) {
  pff::NbtEntry node{.nid = draft.nid, .nid_parent = draft.parent};
  if (draft.broken_context) {
    node.bid_data = builder.add_data(*draft.broken_context);
    builder.add_node(node);
  } else {
    ltp::PropertyContextWriter pc;
    if (draft.display_name) pc.add(Property::unicode(tag::PR_DISPLAY_NAME, *draft.display_name));
    if (draft.container_class) pc.add(Property::unicode(tag::PR_CONTAINER_CLASS, *draft.container_class));
    if (draft.content_count) pc.add(Property::int32(tag::PR_CONTENT_COUNT, *draft.content_count));
    pc.add(Property::int32(tag::PR_CONTENT_UNREAD_COUNT, 0));
    pc.add(Property::boolean(tag::PR_SUBFOLDERS, false));
    for (const Property& property : draft.extra) pc.add(property);
    ltp::SubnodeIds ids;
    node = ltp::add_context_node(builder, node, pc.write(builder, ids));
  }
  if (!draft.tables) return node;

  ltp::SubnodeIds ids;
  ltp::TableContextWriter hierarchy(ltp::TcLayout::automatic({{tag::PR_DISPLAY_NAME, pff::ptype::kString},
                                                              {tag::PR_CONTENT_COUNT, pff::ptype::kInteger32},
                                                              {ltp::kRowIdColumn, pff::ptype::kInteger32}}));
  ltp::add_context_node(builder, {.nid = sibling(draft.nid, kHierarchyTableType), .nid_parent = draft.nid},
                        hierarchy.write(builder, ids));
  const pff::NbtEntry contents_node{.nid = sibling(draft.nid, kContentsTableType), .nid_parent = draft.nid};
  if (draft.broken_contents) {
    pff::NbtEntry broken = contents_node;
    broken.bid_data = builder.add_data(*draft.broken_contents);
    builder.add_node(broken);
    return node;
  }
  std::vector<ltp::TcColumnDef> columns{{tag::PR_SUBJECT, pff::ptype::kString}};
  columns.insert(columns.end(), draft.contents_columns.begin(), draft.contents_columns.end());
  columns.push_back({ltp::kRowIdColumn, pff::ptype::kInteger32});
  ltp::TableContextWriter contents(ltp::TcLayout::automatic(columns));
  for (const ContentsRow& row : draft.contents) {
    ltp::TcRow written{.row_id = row.nid, .cells = {Property::unicode(tag::PR_SUBJECT, row.subject)}};
    written.cells.insert(written.cells.end(), row.cells.begin(), row.cells.end());
    contents.add_row(std::move(written));
  }
  ltp::add_context_node(builder, contents_node, contents.write(builder, ids));
  return node;
}

}  // namespace pst_writer::messaging
