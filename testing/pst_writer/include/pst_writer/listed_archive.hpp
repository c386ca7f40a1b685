// listed_archive.hpp - an archive of one folder whose contents table holds a summary row for
// every item, as a mail client writes it, so that a listing can read the table instead of
// opening each item. The items are the synthetic archive's (same node ids and subjects); the
// table carries class, submit time, sender, flags and size. Built in memory: meant for up to a
// few hundred thousand items with short bodies.
//
//   const auto image = pst_writer::build_listed_archive(10'000);
//   auto file = image.write_temp_file();
#pragma once

#include <cstdint>

#include "pst_writer/file_image.hpp"

namespace pst_writer {

/// The folder of the listed archive, named "Inbox", below a top folder.
[[nodiscard]] pff::Nid listed_folder_nid() noexcept;

/// The archive with `item_count` items in its one folder, permutation-encoded.
[[nodiscard]] FileImage build_listed_archive(std::uint32_t item_count);

}  // namespace pst_writer
