// content_id.cpp - percent escapes, cid: references and Content-ID normal form.
#include "archive/mime/content_id.hpp"

#include <optional>

#include "text/ascii_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive {
namespace {

// Finds the cid: references in HTML and brings Content-ID values to a bare lower-case form.
// References are lowered first and percent-decoded after, which works because hex digits are read
// in either case. A character that is no hex digit gives no value, and the decoder then keeps the
// percent sign as text.
std::optional<std::uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

bool ends_reference(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'' || c == ')' || c == '>';
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    // An escape needs three characters, so a "%4" at the end is copied as it stands.
    if (text[pos] == '%' && text.size() - pos >= 3) {
      const auto high = hex_value(text[pos + 1]);
      const auto low = hex_value(text[pos + 2]);
      if (high && low) {
        // "%2F" gives 2 and 15, joined to 0x2F, a slash.
        bytes.push_back(static_cast<char>((*high << 4) | *low));
        pos += 2;
        continue;
      }
    }
    bytes.push_back(text[pos]);
  }
  // Checked only once all bytes are joined, since one character may span several escapes, as in
  // "%C3%A9".
  return text::utf8::to_valid_utf8(bytes);
}

std::vector<std::string> collect_cid_references(std::span<const std::uint8_t> html) {
  std::string text = text::utf8::to_valid_utf8({reinterpret_cast<const char*>(html.data()), html.size()});
  // Lets the search below find "CID:" as well.
  text::lower_ascii_in_place(text);
  std::vector<std::string> references;
  constexpr std::string_view kMarker = "cid:";
  for (std::size_t pos = text.find(kMarker); pos != std::string::npos; pos = text.find(kMarker, pos)) {
    const std::size_t start = pos + kMarker.size();
    std::size_t end = start;
    while (end < text.size() && !ends_reference(text[end])) ++end;
    references.push_back(percent_decode(std::string_view(text).substr(start, end - start)));
    pos = end;
  }
  return references;
}

std::string normalize_content_id(std::string_view content_id) {
  // Outer white space goes first, or it would hide the angle brackets from the loops below.
  std::string_view id = text::trim_white_space(content_id);
  while (!id.empty() && id.front() == '<') id.remove_prefix(1);
  while (!id.empty() && id.back() == '>') id.remove_suffix(1);
  std::string normal(id);
  text::lower_ascii_in_place(normal);
  return normal;
}

}  // namespace archive
