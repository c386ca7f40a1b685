// decode_chinese.cpp - the gb18030 (also GBK) and Big5 decoders of the Encoding Standard.
#include <algorithm>

#include "text/decoders.hpp"
#include "text/utf8_out.hpp"

namespace pff::text_detail {

std::uint32_t gb18030_ranges_code_point(std::uint32_t pointer) noexcept {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // The last range whose pointer is at most `pointer` (the first range starts at 0).
  const std::uint32_t* first = kGb18030RangePointers;
  const std::uint32_t* last = kGb18030RangePointers + kGb18030RangeCount;
  const std::uint32_t* it = std::upper_bound(first, last, pointer) - 1;
  const auto index = static_cast<std::size_t>(it - first);
  return kGb18030RangeCodePoints[index] + pointer - *it;
}

namespace {

inline bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) noexcept {
  return byte >= low && byte <= high;
}

}  // namespace

// gb18030: one byte (ASCII; 0x80 is the euro sign), two bytes (a leading byte 0x81..0xFE and a
// trailing byte 0x40..0x7E or 0x80..0xFE, through index gb18030) or four bytes (leading, digit,
// leading, digit, through index gb18030 ranges). The standard's decoder keeps up to three bytes of
// state and restores bytes on errors; over a whole buffer that is a step back:
// - a bad third byte (not 0x81..0xFE) restores the second byte and it: reading resumes at the
//   second byte (a digit, so ASCII);
// - a bad fourth byte (not a digit) restores the second, third and fourth: resumes at the second;
// - an unmapped two-byte sequence whose trailing byte is ASCII restores that byte;
// - the end of the input inside a sequence is one error, whatever the bytes held.
std::size_t decode_gb18030(Input in, char* out, bool& lossy) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ascii = copy_ascii(p + i, n - i, o);
    i += ascii;
    o += ascii;
    while (i < n && p[i] >= 0x80) {
      const std::uint8_t first = p[i];
      if (first == 0x80) {
        o = put_code_point(o, 0x20AC);
        ++i;
        continue;
      }
      if (first == 0xFF) {
        o = put_replacement(o);
        lossy = true;
        ++i;
        continue;
      }
      if (n - i < 2) {  // end-of-queue after a leading byte
        o = put_replacement(o);
        lossy = true;
        return static_cast<std::size_t>(o - out);
      }
      const std::uint8_t second = p[i + 1];
      if (in_range(second, 0x30, 0x39)) {
        if (n - i < 3) {
          o = put_replacement(o);
          lossy = true;
          return static_cast<std::size_t>(o - out);
        }
        const std::uint8_t third = p[i + 2];
        if (!in_range(third, 0x81, 0xFE)) {  // restore second and third
          o = put_replacement(o);
          lossy = true;
          i += 1;
          break;  // the second byte is ASCII: back to the fast path
        }
        if (n - i < 4) {
          o = put_replacement(o);
          lossy = true;
          return static_cast<std::size_t>(o - out);
        }
        const std::uint8_t fourth = p[i + 3];
        if (!in_range(fourth, 0x30, 0x39)) {  // restore second, third and fourth
          o = put_replacement(o);
          lossy = true;
          i += 1;
          break;
        }
        const std::uint32_t pointer = (static_cast<std::uint32_t>(first) - 0x81) * (10 * 126 * 10) +
                                      (static_cast<std::uint32_t>(second) - 0x30) * (10 * 126) +
                                      (static_cast<std::uint32_t>(third) - 0x81) * 10 +
                                      (static_cast<std::uint32_t>(fourth) - 0x30);
        const std::uint32_t cp = gb18030_ranges_code_point(pointer);
        if (cp == 0) {
          o = put_replacement(o);
          lossy = true;
        } else {
          o = put_code_point(o, cp);
        }
        i += 4;
        continue;
      }
      std::uint32_t cp = 0;
      if (in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE)) {
        const std::uint32_t offset = second < 0x7F ? 0x40 : 0x41;
        const std::uint32_t pointer =
            (static_cast<std::uint32_t>(first) - 0x81) * 190 + (second - offset);
        cp = kIndexGb18030[pointer];
      }
      if (cp != 0) {
        o = put_code_point(o, cp);
        i += 2;
        continue;
      }
      o = put_replacement(o);
      lossy = true;
      i += second < 0x80 ? 1 : 2;  // an ASCII trailing byte is restored
    }
  }
  return static_cast<std::size_t>(o - out);
}

// Big5: a leading byte 0x81..0xFE and a trailing byte 0x40..0x7E or 0xA1..0xFE, through index
// Big5; four pointers give two code points each. An unmapped pair whose trailing byte is ASCII
// restores that byte.
std::size_t decode_big5(Input in, char* out, bool& lossy) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ascii = copy_ascii(p + i, n - i, o);
    i += ascii;
    o += ascii;
    while (i < n && p[i] >= 0x80) {
      const std::uint8_t leading = p[i];
      if (!in_range(leading, 0x81, 0xFE)) {  // 0x80 and 0xFF
        o = put_replacement(o);
        lossy = true;
        ++i;
        continue;
      }
      if (n - i < 2) {
        o = put_replacement(o);
        lossy = true;
        return static_cast<std::size_t>(o - out);
      }
      const std::uint8_t byte = p[i + 1];
      std::uint32_t cp = 0;
      if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0xA1, 0xFE)) {
        const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x62;
        const std::uint32_t pointer =
            (static_cast<std::uint32_t>(leading) - 0x81) * 157 + (byte - offset);
        switch (pointer) {
          case 1133:
            o = put_code_point(put_code_point(o, 0x00CA), 0x0304);
            i += 2;
            continue;
          case 1135:
            o = put_code_point(put_code_point(o, 0x00CA), 0x030C);
            i += 2;
            continue;
          case 1164:
            o = put_code_point(put_code_point(o, 0x00EA), 0x0304);
            i += 2;
            continue;
          case 1166:
            o = put_code_point(put_code_point(o, 0x00EA), 0x030C);
            i += 2;
            continue;
          default: cp = kIndexBig5[pointer]; break;
        }
      }
      if (cp != 0) {
        o = put_code_point(o, cp);
        i += 2;
        continue;
      }
      o = put_replacement(o);
      lossy = true;
      i += byte < 0x80 ? 1 : 2;
    }
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace pff::text_detail
