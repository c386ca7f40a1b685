// space_cjk.cpp - blanks around CJK, Kana and Hangul characters for the full-text tokenizer.
#include "document/space_cjk.hpp"

#include <array>
#include <cstdint>

#include "text/utf8.hpp"

namespace service {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Inclusive, ascending.
constexpr std::array<CodePointRange, 8> kSpacedRanges{{
    {0x3040, 0x30FF},    // Hiragana and Katakana
    {0x31F0, 0x31FF},    // Katakana phonetic extensions
    {0x3400, 0x4DBF},    // CJK unified ideographs extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xAC00, 0xD7AF},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFF66, 0xFF9F},    // halfwidth Katakana
    {0x20000, 0x3134F},  // CJK unified ideographs extensions B to G
}};

// Every spaced code point is U+3040 or above, so its UTF-8 form starts with a byte of at least
// 0xE3; bytes below that can be skipped without decoding.
constexpr std::uint8_t kLowestSpacedLead = 0xE3;

// Position of the first spaced character at or after `pos`, or text.size().
std::size_t find_spaced(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size()) {
    if (static_cast<std::uint8_t>(text[pos]) < kLowestSpacedLead) {
      ++pos;
      continue;
    }
    const text::utf8::Unit c = text::utf8::decode_at(text, pos);
    if (c.valid && is_spaced_cjk(c.code_point)) return pos;
    pos += c.length;
  }
  return text.size();
}

}  // namespace

bool is_spaced_cjk(char32_t code_point) noexcept {
  for (const CodePointRange& range : kSpacedRanges) {
    if (code_point < range.first) return false;
    if (code_point <= range.last) return true;
  }
  return false;
}

SpacedText space_cjk(std::string_view text) {
  std::size_t next = find_spaced(text, 0);
  if (next == text.size()) return SpacedText::borrowed(text);

  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t copied = 0;
  while (next < text.size()) {
    out.append(text.substr(copied, next - copied));
    const std::size_t length = text::utf8::decode_at(text, next).length;
    out.push_back(' ');
    out.append(text.substr(next, length));
    out.push_back(' ');
    copied = next + length;
    next = find_spaced(text, copied);
  }
  out.append(text.substr(copied));
  return SpacedText::owned(std::move(out));
}

}  // namespace service
