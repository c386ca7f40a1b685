// body_encoding.cpp - base64 lines, quoted-printable, 7bit/8bit closing and CR LF repair.
#include "archive/mime/body_encoding.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mime/base64.hpp"
#include "mime/base64_lines.hpp"

namespace archive {
namespace {

constexpr std::size_t kQpLineLimit = 75;  // characters before a soft break's "="

void append_hex_escape(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back('=');
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

void append_qp_line(std::string& out, std::span<const std::uint8_t> line) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::uint8_t byte = line[i];
    const bool last = i + 1 == line.size();
    const bool literal = (byte >= 0x21 && byte <= 0x7E && byte != '=') || ((byte == ' ' || byte == '\t') && !last);
    const std::size_t width = literal ? 1 : 3;
    if (column + width > kQpLineLimit) {
      out.append("=\r\n");
      column = 0;
    }
    if (literal) {
      out.push_back(static_cast<char>(byte));
    } else {
      append_hex_escape(out, byte);
    }
    column += width;
  }
}

/// The first CR or LF in [at, end), or `end`; sixteen bytes are tested at a time (eight where
/// the processor has no 16-byte compare).
const std::uint8_t* find_line_end(const std::uint8_t* at, const std::uint8_t* end) noexcept {
#if defined(__SSE2__)
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriage_return), _mm_cmpeq_epi8(bytes, line_feed)));
    if (found != 0) return at + std::countr_zero(static_cast<unsigned>(found));
    at += 16;
  }
#else
  constexpr std::uint64_t kLow = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t word) { return ((word - kLow) & ~word & kHigh) != 0; };
  while (end - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if (has_zero_byte(word ^ (kLow * '\r')) || has_zero_byte(word ^ (kLow * '\n'))) break;
    at += 8;
  }
#endif
  return std::find_if(at, end, [](std::uint8_t byte) { return byte == '\r' || byte == '\n'; });
}

/// Where the text first has a line end other than CR LF (a lone CR or LF), or `end`.
const std::uint8_t* first_bare_line_end(const std::uint8_t* at, const std::uint8_t* end) noexcept {
  while (true) {
    const std::uint8_t* line_end = find_line_end(at, end);
    if (line_end == end) return end;
    if (*line_end != '\r' || line_end + 1 == end || line_end[1] != '\n') return line_end;
    at = line_end + 2;
  }
}

}  // namespace

std::string write_base64_lines(std::span<const std::uint8_t> bytes) {
  const std::size_t characters = base64::encoded_size(bytes.size());
  std::string text;
  text.reserve(characters + characters / 76 * 2 + 2);
  for (std::size_t pos = 0; pos < bytes.size(); pos += kBase64LineBytes) {
    const auto line = bytes.subspan(pos, std::min(kBase64LineBytes, bytes.size() - pos));
    const std::size_t start = text.size();
    text.resize(start + base64::encoded_size(line.size()));
    base64::encode_to(line, text.data() + start);
    text.append("\r\n");
  }
  return text;
}

std::string write_base64(std::span<const std::uint8_t> bytes) { return base64::encode(bytes); }

std::string write_quoted_printable(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() / 10 * 11 + 16);
  std::size_t line_start = 0;
  for (;;) {
    std::size_t line_end = line_start;
    while (line_end < bytes.size() && bytes[line_end] != '\n') ++line_end;
    std::size_t content_end = line_end;
    if (content_end > line_start && bytes[content_end - 1] == '\r') --content_end;
    append_qp_line(text, bytes.subspan(line_start, content_end - line_start));
    if (line_end == bytes.size()) break;
    text.append("\r\n");
    line_start = line_end + 1;
  }
  if (!text.ends_with("\r\n")) text.append("\r\n");
  return text;
}

std::string encode_body(TransferEncoding encoding, std::span<const std::uint8_t> bytes) {
  switch (encoding) {
    case TransferEncoding::QuotedPrintable:
      return write_quoted_printable(bytes);
    case TransferEncoding::Base64:
      return write_base64_lines(bytes);
    case TransferEncoding::SevenBit:
    case TransferEncoding::EightBit:
      break;
  }
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!text.ends_with("\r\n")) text.append("\r\n");
  return text;
}

bool has_only_crlf_line_ends(std::span<const std::uint8_t> bytes) noexcept {
  const std::uint8_t* const end = bytes.data() + bytes.size();
  return first_bare_line_end(bytes.data(), end) == end;
}

std::vector<std::uint8_t> normalize_crlf(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* const end = at + bytes.size();
  // Stored text mostly ends its lines with CR LF already: what comes before the first other line
  // end is copied in one piece, and so is all of a text that has none.
  const std::uint8_t* const bare = first_bare_line_end(at, end);
  if (bare == end) return {at, end};
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + bytes.size() / 40);
  out.assign(at, bare);
  at = bare;
  while (at != end) {
    // The text between line ends is copied whole; only the line ends themselves are rewritten.
    const std::uint8_t* line_end = find_line_end(at, end);
    out.insert(out.end(), at, line_end);
    if (line_end == end) break;
    out.push_back('\r');
    out.push_back('\n');
    at = line_end + 1;
    if (*line_end == '\r' && at != end && *at == '\n') ++at;
  }
  return out;
}

}  // namespace archive
