// ascii_runs.hpp - the loop the ASCII-compatible multi-byte decoders share, around their own step.
//
// UTF-8, gb18030, Big5, EUC-JP, Shift_JIS and EUC-KR all read ASCII as itself, and mail text is
// mostly ASCII, so each copies runs of it through the 16-byte fast path and hands every other
// byte to its own step. A step reads one sequence and returns where reading goes on: past the
// sequence, back at a byte it restores, or at the end of the input once the end cut a sequence
// short (one error, whatever the bytes held). Over a whole buffer a restore is always a step
// back, so a step never needs state of its own between sequences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoders.hpp"
#include "utf8_out.hpp"

namespace text::detail {

[[nodiscard]] inline bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) noexcept {
  return byte >= low && byte <= high;
}

/// A byte that is an error by itself: one U+FFFD, and reading goes on after it.
[[nodiscard]] inline std::size_t reject_byte(Output& out, std::size_t at) noexcept {
  out.replacement();
  return at + 1;
}

/// The end of the input inside a sequence: one U+FFFD, and nothing is left to read.
[[nodiscard]] inline std::size_t cut_short(Output& out, std::size_t n) noexcept {
  out.replacement();
  return n;
}

/// The end of a sequence whose last byte `last` is at `at`: its code point, or (0, unmapped) an
/// error after which an ASCII last byte is restored, since it may begin the next character.
[[nodiscard]] inline std::size_t finish_sequence(Output& out, std::uint32_t cp, std::size_t at,
                                                 std::uint8_t last) noexcept {
  if (cp != 0) {
    out.code_point(cp);
    return at + 1;
  }
  out.replacement();
  return last < 0x80 ? at : at + 1;
}

/// Decodes all of `in`: ASCII runs are copied, and `step(p, i, n, output)` decodes the sequence
/// that starts with the byte p[i] (0x80 or above) and returns the index to read next.
template <typename Step>
[[nodiscard]] inline std::size_t decode_ascii_runs(Input in, char* out, bool& lossy, Step step) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  Output output{out, lossy};
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ascii = copy_ascii(p + i, n - i, output.at);
    i += ascii;
    output.at += ascii;
    while (i < n && p[i] >= 0x80) i = step(p, i, n, output);
  }
  return static_cast<std::size_t>(output.at - out);
}

}  // namespace text::detail
