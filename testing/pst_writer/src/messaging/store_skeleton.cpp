// store_skeleton.cpp - writes the message store, the name-to-id map, the root and the top folder.
#include "pst_writer/messaging/store_skeleton.hpp"

#include <utility>

#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/named_properties.hpp"

namespace pst_writer::messaging {

void write_store_skeleton(ArchiveBuilder& builder, std::uint32_t top, std::string top_name) {
  write_message_store(builder, {.ipm_subtree = top});
  write_named_property_map(builder);
  write_folder(builder, {.nid = well_known_nid::kRootFolder, .parent = well_known_nid::kRootFolder});
  write_folder(builder, {.nid = top, .parent = well_known_nid::kRootFolder, .display_name = std::move(top_name)});
}

}  // namespace pst_writer::messaging
