// block_encoding.hpp - the two byte encodings a PST file may apply to its data blocks.
//
// Permute substitutes every byte through a fixed table (one table to encode, its inverse to
// decode). Cyclic runs each byte through three tables keyed by the block id; it is its own
// inverse, so one function serves both directions. Internal blocks and pages are never encoded.
#pragma once

#include <cstdint>
#include <span>

namespace pff {

/// Decodes permutation-encoded bytes in place.
void permute_decode(std::span<std::uint8_t> bytes) noexcept;

/// Decodes permutation-encoded `in` into `out` in one pass (copying and decoding at once);
/// `out` must be at least as long as `in`, and may be `in` itself.
void permute_decode_into(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) noexcept;

/// Decodes like `permute_decode_into` and returns `pst_checksum(in)`, the checksum of the stored
/// bytes, computed in the same pass over them.
[[nodiscard]] std::uint32_t permute_decode_checked(std::span<const std::uint8_t> in,
                                                   std::span<std::uint8_t> out) noexcept;

/// Encodes bytes in place with the permutation encoding (what a writer of the format does).
void permute_encode(std::span<std::uint8_t> bytes) noexcept;

/// Decodes (or, identically, encodes) cyclic-encoded bytes in place; `key` is the low 32 bits of
/// the block id the block was requested under.
void cyclic_decode(std::span<std::uint8_t> bytes, std::uint32_t key) noexcept;

}  // namespace pff
