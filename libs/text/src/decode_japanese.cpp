// decode_japanese.cpp - the EUC-JP, ISO-2022-JP and Shift_JIS decoders of the Encoding Standard.
#include "ascii_runs.hpp"
#include "decoders.hpp"
#include "utf8_out.hpp"

namespace text::detail {

// EUC-JP: 0x8E and a byte 0xA1..0xDF is halfwidth katakana; 0x8F and two bytes 0xA1..0xFE go
// through index jis0212; two bytes 0xA1..0xFE through index jis0208. A failed sequence consumes
// its bytes except a last ASCII byte, which is read again.
std::size_t decode_euc_jp(Input in, char* out, bool& lossy) noexcept {
  return decode_ascii_runs(
      in, out, lossy, [](const std::uint8_t* p, std::size_t i, std::size_t n, Output& o) noexcept -> std::size_t {
        std::uint8_t leading = p[i];
        if (!(leading == 0x8E || leading == 0x8F || in_range(leading, 0xA1, 0xFE))) {
          return reject_byte(o, i);
        }
        std::size_t j = i + 1;  // the next byte to read
        if (j >= n) return cut_short(o, n);
        std::uint8_t byte = p[j];
        if (leading == 0x8E && in_range(byte, 0xA1, 0xDF)) {
          o.code_point(0xFF61 - 0xA1 + static_cast<std::uint32_t>(byte));
          return j + 1;
        }
        bool jis0212 = false;
        if (leading == 0x8F && in_range(byte, 0xA1, 0xFE)) {
          jis0212 = true;
          leading = byte;
          ++j;
          if (j >= n) return cut_short(o, n);
          byte = p[j];
        }
        std::uint32_t cp = 0;
        if (in_range(leading, 0xA1, 0xFE) && in_range(byte, 0xA1, 0xFE)) {
          const std::size_t pointer =
              (static_cast<std::size_t>(leading) - 0xA1) * 94 + (static_cast<std::size_t>(byte) - 0xA1);
          cp = jis0212 ? kIndexJis0212[pointer] : kIndexJis0208[pointer];
        }
        return finish_sequence(o, cp, j, byte);
      });
}

// Shift_JIS: 0x00..0x80 are themselves, 0xA1..0xDF halfwidth katakana, and a leading byte
// 0x81..0x9F or 0xE0..0xFC with a trailing byte 0x40..0x7E or 0x80..0xFC goes through index
// jis0208, except that pointers 8836..10715 are the Private Use area (Windows EUDC). An unmapped
// pair whose trailing byte is ASCII restores that byte.
std::size_t decode_shift_jis(Input in, char* out, bool& lossy) noexcept {
  return decode_ascii_runs(
      in, out, lossy, [](const std::uint8_t* p, std::size_t i, std::size_t n, Output& o) noexcept -> std::size_t {
        const std::uint8_t leading = p[i];
        if (leading == 0x80) {
          o.code_point(0x80);
          return i + 1;
        }
        if (in_range(leading, 0xA1, 0xDF)) {
          o.code_point(0xFF61 - 0xA1 + static_cast<std::uint32_t>(leading));
          return i + 1;
        }
        if (!(in_range(leading, 0x81, 0x9F) || in_range(leading, 0xE0, 0xFC))) {
          return reject_byte(o, i);
        }
        if (n - i < 2) return cut_short(o, n);
        const std::uint8_t byte = p[i + 1];
        std::uint32_t cp = 0;
        if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0x80, 0xFC)) {
          const std::size_t offset = byte < 0x7F ? 0x40 : 0x41;
          const std::size_t leading_offset = leading < 0xA0 ? 0x81 : 0xC1;
          const std::size_t pointer =
              (static_cast<std::size_t>(leading) - leading_offset) * 188 + static_cast<std::size_t>(byte) - offset;
          if (pointer >= 8836 && pointer <= 10715) {
            cp = static_cast<std::uint32_t>(0xE000 - 8836 + pointer);
          } else {
            cp = kIndexJis0208[pointer];
          }
        }
        return finish_sequence(o, cp, i + 1, byte);
      });
}

namespace {

enum class Iso2022JpState : std::uint8_t {
  Ascii,
  Roman,
  Katakana,
  LeadingByte,
  TrailingByte,
  EscapeStart,
  Escape,
};

}  // namespace

// ISO-2022-JP: the standard's stateful decoder, step by step. Escape sequences ESC ( B (ASCII),
// ESC ( J (Roman), ESC ( I (katakana) and ESC $ @ or ESC $ B (JIS X 0208) switch the state; an
// escape sequence directly after another one (with no output between) is an error, and so is any
// other escape. Restored bytes are read again from the buffer.
std::size_t decode_iso_2022_jp(Input in, char* out, bool& lossy) noexcept {
  using State = Iso2022JpState;
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  Output o{out, lossy};
  State state = State::Ascii;
  State output_state = State::Ascii;
  std::uint8_t leading = 0;
  // The standard's "ISO-2022-JP output" flag: true right after an escape sequence, until
  // something else is read.
  bool after_escape = false;
  std::size_t i = 0;
  while (true) {
    if (i >= n) {  // end-of-queue
      switch (state) {
        case State::TrailingByte:  // then leading byte, which finishes
          o.replacement();
          return static_cast<std::size_t>(o.at - out);
        case State::EscapeStart:  // then the output state, which finishes
          after_escape = false;
          o.replacement();
          return static_cast<std::size_t>(o.at - out);
        case State::Escape:  // restore the leading byte (0x24 or 0x28) and read it again
          --i;
          after_escape = false;
          state = output_state;
          o.replacement();
          continue;
        default:
          return static_cast<std::size_t>(o.at - out);
      }
    }
    const std::uint8_t byte = p[i];
    switch (state) {
      case State::Ascii:
        if (byte == 0x1B) {
          state = State::EscapeStart;
        } else if (byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
          after_escape = false;
          *o.at++ = static_cast<char>(byte);
        } else {
          after_escape = false;
          o.replacement();
        }
        ++i;
        break;
      case State::Roman:
        if (byte == 0x1B) {
          state = State::EscapeStart;
        } else if (byte == 0x5C) {
          after_escape = false;
          o.code_point(0x00A5);
        } else if (byte == 0x7E) {
          after_escape = false;
          o.code_point(0x203E);
        } else if (byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
          after_escape = false;
          *o.at++ = static_cast<char>(byte);
        } else {
          after_escape = false;
          o.replacement();
        }
        ++i;
        break;
      case State::Katakana:
        if (byte == 0x1B) {
          state = State::EscapeStart;
        } else if (in_range(byte, 0x21, 0x5F)) {
          after_escape = false;
          o.code_point(0xFF61 - 0x21 + static_cast<std::uint32_t>(byte));
        } else {
          after_escape = false;
          o.replacement();
        }
        ++i;
        break;
      case State::LeadingByte:
        if (byte == 0x1B) {
          state = State::EscapeStart;
        } else if (in_range(byte, 0x21, 0x7E)) {
          after_escape = false;
          leading = byte;
          state = State::TrailingByte;
        } else {
          after_escape = false;
          o.replacement();
        }
        ++i;
        break;
      case State::TrailingByte:
        if (byte == 0x1B) {
          state = State::EscapeStart;
          o.replacement();
        } else if (in_range(byte, 0x21, 0x7E)) {
          state = State::LeadingByte;
          const std::size_t pointer =
              (static_cast<std::size_t>(leading) - 0x21) * 94 + (static_cast<std::size_t>(byte) - 0x21);
          const std::uint32_t cp = kIndexJis0208[pointer];
          if (cp == 0) {
            o.replacement();
          } else {
            o.code_point(cp);
          }
        } else {
          state = State::LeadingByte;
          o.replacement();
        }
        ++i;
        break;
      case State::EscapeStart:
        if (byte == 0x24 || byte == 0x28) {
          leading = byte;
          state = State::Escape;
          ++i;
        } else {  // the byte is restored
          after_escape = false;
          state = output_state;
          o.replacement();
        }
        break;
      case State::Escape: {
        const std::uint8_t lead = leading;
        leading = 0;
        bool matched = true;
        State next = State::Ascii;
        if (lead == 0x28 && byte == 0x42) {
          next = State::Ascii;
        } else if (lead == 0x28 && byte == 0x4A) {
          next = State::Roman;
        } else if (lead == 0x28 && byte == 0x49) {
          next = State::Katakana;
        } else if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) {
          next = State::LeadingByte;
        } else {
          matched = false;
        }
        if (matched) {
          state = next;
          output_state = next;
          const bool twice = after_escape;
          after_escape = true;
          ++i;
          if (twice) o.replacement();  // two escape sequences in a row
        } else {                       // restore the leading byte and this one: read again from the leading byte
          --i;
          after_escape = false;
          state = output_state;
          o.replacement();
        }
        break;
      }
    }
  }
}

}  // namespace text::detail
