// decode_chinese.cpp - the gb18030 (also GBK) and Big5 decoders of the Encoding Standard.
#include <algorithm>

#include "ascii_runs.hpp"
#include "decoders.hpp"

namespace text::detail {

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
  return decode_ascii_runs(
      in, out, lossy, [](const std::uint8_t* p, std::size_t i, std::size_t n, Output& o) noexcept -> std::size_t {
        const std::uint8_t first = p[i];
        if (first == 0x80) {
          o.code_point(0x20AC);
          return i + 1;
        }
        if (first == 0xFF) return reject_byte(o, i);
        if (n - i < 2) return cut_short(o, n);  // end-of-queue after a leading byte
        const std::uint8_t second = p[i + 1];
        if (in_range(second, 0x30, 0x39)) {
          if (n - i < 3) return cut_short(o, n);
          const std::uint8_t third = p[i + 2];
          // Restore second and third; the second byte is a digit, so ASCII: back to the fast path.
          if (!in_range(third, 0x81, 0xFE)) return reject_byte(o, i);
          if (n - i < 4) return cut_short(o, n);
          const std::uint8_t fourth = p[i + 3];
          if (!in_range(fourth, 0x30, 0x39)) return reject_byte(o, i);  // restore second to fourth
          const std::uint32_t pointer = (static_cast<std::uint32_t>(first) - 0x81) * (10 * 126 * 10) +
                                        (static_cast<std::uint32_t>(second) - 0x30) * (10 * 126) +
                                        (static_cast<std::uint32_t>(third) - 0x81) * 10 +
                                        (static_cast<std::uint32_t>(fourth) - 0x30);
          const std::uint32_t cp = gb18030_ranges_code_point(pointer);
          if (cp == 0) {
            o.replacement();
          } else {
            o.code_point(cp);
          }
          return i + 4;
        }
        std::uint32_t cp = 0;
        if (in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE)) {
          const std::uint32_t offset = second < 0x7F ? 0x40 : 0x41;
          const std::uint32_t pointer = (static_cast<std::uint32_t>(first) - 0x81) * 190 + (second - offset);
          cp = kIndexGb18030[pointer];
        }
        return finish_sequence(o, cp, i + 1, second);
      });
}

// Big5: a leading byte 0x81..0xFE and a trailing byte 0x40..0x7E or 0xA1..0xFE, through index
// Big5; four pointers give two code points each. An unmapped pair whose trailing byte is ASCII
// restores that byte.
std::size_t decode_big5(Input in, char* out, bool& lossy) noexcept {
  return decode_ascii_runs(
      in, out, lossy, [](const std::uint8_t* p, std::size_t i, std::size_t n, Output& o) noexcept -> std::size_t {
        const std::uint8_t leading = p[i];
        if (!in_range(leading, 0x81, 0xFE)) return reject_byte(o, i);  // 0x80 and 0xFF
        if (n - i < 2) return cut_short(o, n);
        const std::uint8_t byte = p[i + 1];
        std::uint32_t cp = 0;
        if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0xA1, 0xFE)) {
          const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x62;
          const std::uint32_t pointer = (static_cast<std::uint32_t>(leading) - 0x81) * 157 + (byte - offset);
          // Four pointers stand for a letter and a combining mark.
          if (pointer == 1133 || pointer == 1135 || pointer == 1164 || pointer == 1166) {
            o.code_point(pointer < 1164 ? 0x00CA : 0x00EA);
            o.code_point(pointer == 1133 || pointer == 1164 ? 0x0304 : 0x030C);
            return i + 2;
          }
          cp = kIndexBig5[pointer];
        }
        return finish_sequence(o, cp, i + 1, byte);
      });
}

}  // namespace text::detail
