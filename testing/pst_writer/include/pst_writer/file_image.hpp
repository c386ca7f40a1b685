// file_image.hpp - a finished archive held in memory, with the means to damage it one field at
// a time and to write it out for the reader.
//
// A failure test builds a sound archive, patches one field at an offset taken from `layout()`,
// optionally refreshes the checksum that covers it (so that only the intended check fires),
// writes a temporary file and opens it:
//
//   FileImage image = ArchiveBuilder(options).build();
//   const auto& leaf = image.layout().node_tree.leaves().front();
//   image.patch_page_field(leaf.ib, PageField::EntrySize, 24);
//   image.refresh_page_checksum(leaf.ib);
//   auto file = image.write_temp_file();
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "pst_writer/block_format.hpp"
#include "pst_writer/bytes.hpp"
#include "pst_writer/header_format.hpp"
#include "pst_writer/layout_map.hpp"
#include "pst_writer/page_format.hpp"
#include "pst_writer/temp_file.hpp"

namespace pst_writer {

class FileImage {
 public:
  FileImage(Bytes bytes, LayoutMap layout) noexcept : bytes_(std::move(bytes)), layout_(std::move(layout)) {}

  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
  [[nodiscard]] const LayoutMap& layout() const noexcept { return layout_; }

  // --- Raw patches. REQUIRES: the field lies inside the image (else std::out_of_range). -----
  void patch_u8(std::uint64_t offset, std::uint8_t value) { put(offset, value); }
  void patch_u16(std::uint64_t offset, std::uint16_t value) { put(offset, value); }
  void patch_u32(std::uint64_t offset, std::uint32_t value) { put(offset, value); }
  void patch_u64(std::uint64_t offset, std::uint64_t value) { put(offset, value); }
  void patch_bytes(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  /// Cuts the image to `size` bytes, or extends it with zeros.
  void resize(std::uint64_t size) { bytes_.resize(static_cast<std::size_t>(size), 0); }

  // --- Named patches: the value is stored with the field's own width. -----------------------
  void patch_header_field(HeaderField field, std::uint64_t value);
  void patch_page_field(std::uint64_t page_ib, PageField field, std::uint64_t value);
  void patch_block_trailer(pff::Bid bid, TrailerField field, std::uint64_t value);
  /// Overwrites stored bytes of a block, from `offset` within its data.
  void patch_block_data(pff::Bid bid, std::size_t offset, std::span<const std::uint8_t> bytes);

  // --- Checksums, recomputed over the bytes as they are now. --------------------------------
  void refresh_page_checksum(std::uint64_t page_ib);
  /// Uses the block's placement (ib, cb) from the layout map.
  void refresh_block_checksum(pff::Bid bid);
  void refresh_header_checksums();

  /// Writes the image to a new self-deleting temporary file.
  [[nodiscard]] std::expected<TempFile, std::string> write_temp_file() const;
  /// Writes the image to `path`.
  [[nodiscard]] std::expected<void, std::string> write_to(const std::filesystem::path& path) const;

 private:
  template <typename T>
  void put(std::uint64_t offset, T value) {
    put_le(std::span<std::uint8_t>(bytes_), static_cast<std::size_t>(offset), value);
  }
  void put_width(std::uint64_t offset, std::size_t width, std::uint64_t value);

  Bytes bytes_;
  LayoutMap layout_;
};

}  // namespace pst_writer
