// decode_korean.cpp - the EUC-KR decoder, and the replacement decoder, of the Encoding Standard.
#include "text/decoders.hpp"
#include "text/utf8_out.hpp"

namespace pff::text_detail {

// EUC-KR: a leading byte 0x81..0xFE and a trailing byte 0x41..0xFE through index EUC-KR. An
// unmapped pair whose trailing byte is ASCII restores that byte.
std::size_t decode_euc_kr(Input in, char* out, bool& lossy) noexcept {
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
      if (leading < 0x81 || leading > 0xFE) {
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
      if (byte >= 0x41 && byte <= 0xFE) {
        const std::size_t pointer = (static_cast<std::size_t>(leading) - 0x81) * 190 +
                                    (static_cast<std::size_t>(byte) - 0x41);
        cp = kIndexEucKr[pointer];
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

// replacement: any non-empty input is one error; empty input stays empty.
std::size_t decode_replacement(Input in, char* out, bool& lossy) noexcept {
  if (in.empty()) return 0;
  lossy = true;
  return static_cast<std::size_t>(put_replacement(out) - out);
}

}  // namespace pff::text_detail
