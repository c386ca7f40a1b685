// encoded_words.cpp - chunking text into base64 encoded words.
#include "archive/mime/encoded_words.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include "mime/base64.hpp"
#include "text/utf8.hpp"

namespace archive {
namespace {

// Splits text into UTF-8 base64 encoded words, closing a chunk before the next character would
// bring it to the limit. Characters are never divided between words, because each word has to
// decode on its own.
constexpr std::size_t kChunkLimit = 46;  // a chunk reaching this many bytes is closed first

bool is_control_other_than_tab(char32_t c) { return (c < 0x20 && c != 0x09) || c == 0x7F; }

std::string encoded_word(std::string_view chunk) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
  return "=?UTF-8?B?" + base64::encode(bytes) + "?=";
}

}  // namespace

bool needs_encoded_words(std::string_view text) noexcept {
  return std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || is_control_other_than_tab(byte);
  });
}

std::vector<std::string> encode_rfc2047(std::string_view text) {
  std::vector<std::string> words;
  std::string chunk;
  for (std::size_t pos = 0; pos < text.size();) {
    const text::utf8::Unit unit = text::utf8::decode_at(text, pos);
    const bool control = unit.valid && is_control_other_than_tab(unit.code_point);
    const std::size_t length = control ? 1 : unit.length;
    // A chunk thus holds at most 45 bytes: 60 base64 characters and 12 of framing make 72, within
    // the 75 that RFC 2047 allows.
    if (chunk.size() + length >= kChunkLimit) {
      words.push_back(encoded_word(chunk));
      chunk.clear();
    }
    // An ill-formed unit travels as its bytes, whole, like a character.
    if (control) {
      // A control character such as CR or LF becomes a space, so it does not come back when the
      // word is decoded.
      chunk.push_back(' ');
    } else {
      chunk.append(text.substr(pos, unit.length));
    }
    pos += unit.length;
  }
  // Empty text still yields one word, so the result is never empty.
  if (!chunk.empty() || words.empty()) words.push_back(encoded_word(chunk));
  return words;
}

}  // namespace archive
