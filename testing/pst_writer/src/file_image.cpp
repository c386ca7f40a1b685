// file_image.cpp - patching and writing finished archives.
#include "pst_writer/file_image.hpp"

#include <stdexcept>

#include "pff/checksum.hpp"

namespace pst_writer {

void FileImage::put_width(std::uint64_t offset, std::size_t width, std::uint64_t value) {
  switch (width) {
    case 1:
      put(offset, static_cast<std::uint8_t>(value));
      return;
    case 2:
      put(offset, static_cast<std::uint16_t>(value));
      return;
    case 4:
      put(offset, static_cast<std::uint32_t>(value));
      return;
    case 8:
      put(offset, value);
      return;
    default:
      throw std::invalid_argument("pst_writer: no field of that width");
  }
}

void FileImage::patch_bytes(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (offset > bytes_.size() || bytes_.size() - offset < bytes.size()) {
    throw std::out_of_range("pst_writer: patch runs past the image");
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void FileImage::patch_header_field(HeaderField field, std::uint64_t value) {
  const HeaderPlace place = header_field_place(field);
  put_width(place.offset, place.width, value);
}

void FileImage::patch_page_field(std::uint64_t page_ib, PageField field, std::uint64_t value) {
  const FieldPlace place = page_field_place(layout_.pages(), field);
  put_width(page_ib + place.offset, place.width, value);
}

void FileImage::patch_block_trailer(pff::Bid bid, TrailerField field, std::uint64_t value) {
  if (field == TrailerField::InflatedSize && !layout_.pages().four_k) {
    throw std::invalid_argument("pst_writer: 16-byte trailers have no inflated size");
  }
  const TrailerPlace place = trailer_field_place(field);
  put_width(layout_.block(bid).trailer_offset + place.offset, place.width, value);
}

void FileImage::patch_block_data(pff::Bid bid, std::size_t offset, std::span<const std::uint8_t> bytes) {
  const BlockPlacement& block = layout_.block(bid);
  if (offset > block.cb || block.cb - offset < bytes.size()) {
    throw std::out_of_range("pst_writer: patch runs past the block's data");
  }
  patch_bytes(block.ib + offset, bytes);
}

void FileImage::refresh_page_checksum(std::uint64_t page_ib) {
  const pff::PageLayout& pages = layout_.pages();
  if (page_ib > bytes_.size() || bytes_.size() - page_ib < pages.page_size) {
    throw std::out_of_range("pst_writer: no page at that offset");
  }
  refresh_page_crc(std::span<std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(page_ib), pages.page_size), pages);
}

void FileImage::refresh_block_checksum(pff::Bid bid) {
  const BlockPlacement& block = layout_.block(bid);
  const auto data = std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(block.ib), block.cb);
  put(block.trailer_offset + pff::trailer::kCrc, pff::pst_checksum(data));
}

void FileImage::refresh_header_checksums() { refresh_header_crcs(bytes_); }

std::expected<TempFile, std::string> FileImage::write_temp_file() const { return TempFile::with_contents(bytes_); }

std::expected<void, std::string> FileImage::write_to(const std::filesystem::path& path) const {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return std::unexpected("cannot create " + path.string());
  const bool wrote = bytes_.empty() || std::fwrite(bytes_.data(), 1, bytes_.size(), out) == bytes_.size();
  const bool closed = std::fclose(out) == 0;
  if (!wrote || !closed) return std::unexpected("cannot write " + path.string());
  return {};
}

}  // namespace pst_writer
