// tables.hpp - the decoder tables generated at build time from the WHATWG indexes.
//
// The definitions are written by generate_tables.py into the build directory (text_tables.cpp);
// this header is the one place that states their shapes. Code points of 0 in the multi-byte
// indexes mean "no code point for this pointer" (no index maps a pointer to U+0000).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pff::text_detail {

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

/// The single-byte tables, in the order of generate_tables.py's SINGLE_BYTE list.
enum class SingleByteTable : std::uint8_t {
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,  // also ISO-8859-8-I
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  XUserDefined,
};

inline constexpr std::size_t kSingleByteTableCount = 28;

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

}  // namespace pff::text_detail
