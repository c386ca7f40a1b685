// tables.hpp - the decoder tables generated at build time from the WHATWG indexes.
//
// The definitions are written by generate_tables.py into the build directory (text_tables.cpp);
// this header is the one place that states their shapes. Code points of 0 in the multi-byte
// indexes mean "no code point for this pointer" (no index maps a pointer to U+0000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/encoding.hpp"

namespace text::detail {

/// One byte 0x80..0xFF of a single-byte encoding, as UTF-8: `utf8` holds the bytes (padded with
/// zeros), the low bits of `length` their count (1 to 3). Bit 0x80 of `length` marks a byte the
/// index leaves unmapped; its `utf8` then holds U+FFFD. Four bytes, so that a decoder can copy a
/// whole entry at once and advance by the count.
struct SingleByteEntry {
  char utf8[3];
  std::uint8_t length;
};
static_assert(sizeof(SingleByteEntry) == 4);

inline constexpr std::uint8_t kUnmappedFlag = 0x80;

inline constexpr std::size_t kSingleByteTableCount = 28;

/// The table of a single-byte encoding, by its position among the tables; nothing for the other
/// encodings. The tables (generate_tables.py's SINGLE_BYTE list) follow text::Encoding from
/// IBM866 to x-mac-cyrillic, so that the position is the encoding's own offset, except that
/// ISO-8859-8-I shares the table of ISO-8859-8 (the tables after it sit one earlier) and
/// x-user-defined, apart at the end of the encodings, has the last table.
[[nodiscard]] constexpr std::optional<std::size_t> single_byte_table(Encoding encoding) noexcept {
  if (encoding == Encoding::XUserDefined) return kSingleByteTableCount - 1;
  if (encoding < Encoding::Ibm866 || encoding > Encoding::XMacCyrillic) return std::nullopt;
  const auto offset = static_cast<std::size_t>(encoding) - static_cast<std::size_t>(Encoding::Ibm866);
  return encoding <= Encoding::Iso8859_8 ? offset : offset - 1;
}
static_assert(*single_byte_table(Encoding::Iso8859_8I) == *single_byte_table(Encoding::Iso8859_8));
static_assert(*single_byte_table(Encoding::XMacCyrillic) == kSingleByteTableCount - 2);

extern const SingleByteEntry kSingleByteTables[kSingleByteTableCount][128];
/// The index name of each table ("ibm866", ..., "x-user-defined"), for the tests.
extern const char* const kSingleByteTableNames[kSingleByteTableCount];

inline constexpr std::size_t kGb18030IndexSize = 23940;  // (0xFE - 0x81 + 1) * 190
inline constexpr std::size_t kBig5IndexSize = 19782;     // (0xFE - 0x81 + 1) * 157
inline constexpr std::size_t kJis0208IndexSize = 11280;  // 60 * 188, reachable by Shift_JIS
inline constexpr std::size_t kJis0212IndexSize = 8836;   // 94 * 94
inline constexpr std::size_t kEucKrIndexSize = 23940;    // (0xFE - 0x81 + 1) * 190
inline constexpr std::size_t kGb18030RangeCount = 207;

extern const std::uint16_t kIndexGb18030[kGb18030IndexSize];
extern const std::uint32_t kIndexBig5[kBig5IndexSize];
extern const std::uint16_t kIndexJis0208[kJis0208IndexSize];
extern const std::uint16_t kIndexJis0212[kJis0212IndexSize];
extern const std::uint16_t kIndexEucKr[kEucKrIndexSize];
extern const std::uint32_t kGb18030RangePointers[kGb18030RangeCount];
extern const std::uint32_t kGb18030RangeCodePoints[kGb18030RangeCount];

}  // namespace text::detail
