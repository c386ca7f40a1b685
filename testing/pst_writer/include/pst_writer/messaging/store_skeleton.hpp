// store_skeleton.hpp - the frame every test archive of mail starts with: the message store
// naming a top folder as its IPM subtree, the name-to-id map, the root folder and that top
// folder below it. Folders and items are then added below the top folder.
//
//   write_store_skeleton(builder, top, "Top of Personal Folders");
//   write_folder(builder, {.nid = inbox, .parent = top, .display_name = "Inbox"});
#pragma once

#include <cstdint>
#include <string>

#include "pst_writer/archive_builder.hpp"

namespace pst_writer::messaging {

void write_store_skeleton(ArchiveBuilder& builder, std::uint32_t top, std::string top_name);

}  // namespace pst_writer::messaging
