// decompress_rtf.cpp - header checks of a compressed-RTF stream and the choice of decoder.
#include "archive/rtf/decompress_rtf.hpp"

#include <algorithm>

#include "pff/byte_cursor.hpp"
#include "pff/checksum.hpp"
#include "rtf/lzfu/lzfu_decoder.hpp"

namespace archive {
namespace {

constexpr std::size_t kHeaderSize = 16;
// COMPSIZE counts the header bytes after itself as well as the data.
constexpr std::uint32_t kHeaderBytesAfterSize = 12;
constexpr std::uint32_t kTypeStored = 0x414C454D;      // "MELA"
constexpr std::uint32_t kTypeCompressed = 0x75465A4C;  // "LZFu"

std::unexpected<RtfDecompressError> fail(auto reason) { return std::unexpected(RtfDecompressError{reason}); }

}  // namespace

std::expected<DecompressedRtf, RtfDecompressError> decompress_rtf(std::span<const std::uint8_t> stream) {
  if (stream.size() < kHeaderSize) return fail(RtfDecompressError::TooShort{stream.size()});

  pff::ByteCursor header(stream);
  const std::uint32_t comp_size = header.u32();
  const std::uint32_t raw_size = header.u32();
  const std::uint32_t comp_type = header.u32();
  const std::uint32_t stored_crc = header.u32();

  const std::uint64_t after_size_field = stream.size() - 4;
  if (comp_size > after_size_field) return fail(RtfDecompressError::Truncated{comp_size, after_size_field});

  const std::size_t data_length = comp_size < kHeaderBytesAfterSize ? 0 : comp_size - kHeaderBytesAfterSize;
  const auto data = stream.subspan(kHeaderSize, data_length);

  if (comp_type == kTypeStored) {
    const auto kept = data.first(std::min<std::size_t>(data.size(), raw_size));
    return DecompressedRtf{{kept.begin(), kept.end()}, raw_size, true};
  }
  if (comp_type != kTypeCompressed) return fail(RtfDecompressError::UnknownType{comp_type});

  const std::uint32_t computed_crc = pff::pst_checksum(data);
  if (computed_crc != stored_crc) return fail(RtfDecompressError::CrcMismatch{stored_crc, computed_crc});

  auto bytes = lzfu::decode(data, raw_size);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return DecompressedRtf{std::move(*bytes), raw_size, false};
}

}  // namespace archive
