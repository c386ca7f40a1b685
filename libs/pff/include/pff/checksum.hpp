// checksum.hpp - the CRC that guards PST headers, pages and blocks.
//
// The file format uses the reflected CRC-32 polynomial 0xEDB88320 with a starting value of 0
// and no final inversion. It is not zlib's CRC-32 (which starts at 0xFFFFFFFF and inverts),
// although libdeflate's fast CRC-32 computes it for us with the inversions undone.
#pragma once

#include <cstdint>
#include <span>

namespace pff {

/// The PST checksum of `bytes`; 0 for an empty span.
[[nodiscard]] std::uint32_t pst_checksum(std::span<const std::uint8_t> bytes) noexcept;

/// Continues a checksum over more bytes: pst_checksum(a ++ b) == pst_checksum_update(pst_checksum(a), b).
[[nodiscard]] std::uint32_t pst_checksum_update(std::uint32_t running, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace pff
