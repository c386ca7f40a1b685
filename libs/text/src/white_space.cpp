// white_space.cpp - the Unicode White_Space list and trimming by it.
#include "text/white_space.hpp"

#include "text/utf8.hpp"

namespace text {

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  // Leading: walk forward over white-space units.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const utf8::Unit unit = utf8::decode_at(text, begin);
    if (!unit.valid || !is_white_space(unit.code_point)) break;
    begin += unit.length;
  }
  // Most texts end in a printable ASCII character, which is a unit of its own (no sequence
  // takes a byte below 0x80): nothing trails.
  if (begin < text.size()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last < 0x80 && !is_white_space(last)) return text.substr(begin);
  }
  // Trailing: walk forward once more and remember where the last non-white unit ended, since
  // UTF-8 is only safely decoded from the front.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const utf8::Unit unit = utf8::decode_at(text, pos);
    pos += unit.length;
    if (!unit.valid || !is_white_space(unit.code_point)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace text
