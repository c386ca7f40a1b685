// decompress_rtf.hpp - turns a PR_RTF_COMPRESSED stream into the RTF bytes it holds.
//
// The stream is a 16-byte header (COMPSIZE, RAWSIZE, COMPTYPE, CRC, all little-endian) and a
// data part that is either the RTF stored as it is ("MELA") or LZ77-style tokens over a 4 KiB
// dictionary primed with a fixed RTF preamble ("LZFu"). The header is checked before anything is
// decoded: a stream that is too short, declares more bytes than it has, has an unknown type or a
// wrong CRC is refused with an `RtfDecompressError` and no output at all.
//
// RAWSIZE comes from the file and is only a hint: the output is neither cut nor padded to it, and
// the caller compares the two. It is never trusted for an allocation larger than the data part
// can possibly decode to.
//
//   const auto rtf = archive::decompress_rtf(parts.rtf_compressed.value());
//   if (!rtf) warnings.push_back("RTF body could not be decompressed: " + rtf.error().to_string());
//   else if (rtf->bytes.size() != rtf->declared_size) { /* warn, but use it */ }
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace archive {

/// The RTF recovered from a compressed-RTF stream.
struct DecompressedRtf {
  /// The RTF as decoded (LZFu) or copied (MELA).
  std::vector<std::uint8_t> bytes;
  /// The header's RAWSIZE, unchanged.
  std::uint32_t declared_size = 0;
  /// True for a stored (MELA) stream, false for a compressed (LZFu) one.
  bool stored = false;
};

/// Why a compressed-RTF stream could not be decoded.
struct RtfDecompressError {
  struct TooShort {
    std::uint64_t length;  // the whole stream
  };
  struct Truncated {
    std::uint32_t declared;  // COMPSIZE
    std::uint64_t present;   // stream length minus the 4-byte size field
  };
  struct UnknownType {
    std::uint32_t comp_type;
  };
  struct CrcMismatch {
    std::uint32_t stored;
    std::uint32_t computed;
  };
  struct TruncatedToken {};

  std::variant<TooShort, Truncated, UnknownType, CrcMismatch, TruncatedToken> reason;

  /// The display text, e.g. "compressed RTF CRC mismatch (stored 0x00000001, computed 0xA7C7C5F1)".
  [[nodiscard]] std::string to_string() const;

  template <typename T>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<T>(reason);
  }
};

/// archive::decompress_rtf
///
/// Decodes one compressed-RTF stream. Pure; logs nothing. Checks run in this order: length
/// below 16 (`TooShort`), COMPSIZE + 4 beyond the stream (`Truncated`), then by COMPTYPE: MELA
/// returns the first min(data length, RAWSIZE) data bytes without looking at the CRC; LZFu checks
/// the CRC of the data part (`CrcMismatch`) and decodes it, failing with `TruncatedToken` when
/// the data ends inside a dictionary reference; any other type is `UnknownType`. Bytes after
/// COMPSIZE + 4 are ignored. An LZFu stream without an end marker yields what it decoded.
[[nodiscard]] std::expected<DecompressedRtf, RtfDecompressError> decompress_rtf(std::span<const std::uint8_t> stream);

}  // namespace archive
