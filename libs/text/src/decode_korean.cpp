// decode_korean.cpp - the EUC-KR decoder, and the replacement decoder, of the Encoding Standard.
#include "ascii_runs.hpp"
#include "decoders.hpp"
#include "utf8_out.hpp"

namespace text::detail {

// EUC-KR: a leading byte 0x81..0xFE and a trailing byte 0x41..0xFE through index EUC-KR. An
// unmapped pair whose trailing byte is ASCII restores that byte.
std::size_t decode_euc_kr(Input in, char* out, bool& lossy) noexcept {
  return decode_ascii_runs(
      in, out, lossy, [](const std::uint8_t* p, std::size_t i, std::size_t n, Output& o) noexcept -> std::size_t {
        const std::uint8_t leading = p[i];
        if (!in_range(leading, 0x81, 0xFE)) return reject_byte(o, i);
        if (n - i < 2) return cut_short(o, n);
        const std::uint8_t byte = p[i + 1];
        std::uint32_t cp = 0;
        if (in_range(byte, 0x41, 0xFE)) {
          const std::size_t pointer =
              (static_cast<std::size_t>(leading) - 0x81) * 190 + (static_cast<std::size_t>(byte) - 0x41);
          cp = kIndexEucKr[pointer];
        }
        return finish_sequence(o, cp, i + 1, byte);
      });
}

// replacement: any non-empty input is one error; empty input stays empty.
std::size_t decode_replacement(Input in, char* out, bool& lossy) noexcept {
  if (in.empty()) return 0;
  lossy = true;
  return static_cast<std::size_t>(put_replacement(out) - out);
}

}  // namespace text::detail
