// fuzz_sanitize_html.cpp - fuzz input: a mail HTML body. The display sanitiser must finish on
// any bytes, its output must be well-formed UTF-8 without C0 controls other than tab and line
// feed and come back unchanged from a second pass, and nothing that could run script may
// survive: no script element, no event handler attribute, no javascript: link or source. Texts
// and other attribute values may mention those words: they are escaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "html/inline_image_map.hpp"
#include "html/sanitize_email_html.hpp"
#include "text/ascii_case.hpp"
#include "text/utf8.hpp"

namespace {

/// The text with the contents of its style elements left out: inside them "<" starts no tag.
std::string without_style_contents(std::string_view lower) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = lower.find("<style", at);
    const std::size_t body = open == std::string_view::npos ? open : lower.find('>', open);
    if (body == std::string_view::npos) break;
    out.append(lower.substr(at, body + 1 - at));
    const std::size_t close = lower.find("</style", body);
    at = close == std::string_view::npos ? lower.size() : close;
  }
  if (at < lower.size()) out.append(lower.substr(at));
  return out;
}

bool holds_control(std::string_view html) {
  for (const char c : html) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') return true;
  }
  return false;
}

bool holds_event_handler(std::string_view lower) {
  // An attribute name beginning "on" right after a blank inside a tag, outside the quoted
  // values (the serialiser quotes every value with double quotes).
  bool in_tag = false;
  bool in_value = false;
  for (std::size_t i = 0; i + 3 < lower.size(); ++i) {
    const char c = lower[i];
    if (in_tag && c == '"') in_value = !in_value;
    if (in_value) continue;
    if (c == '<') in_tag = true;
    if (c == '>') in_tag = false;
    if (in_tag && (c == ' ' || c == '\t' || c == '\n' || c == '/') && lower[i + 1] == 'o' && lower[i + 2] == 'n') {
      std::size_t end = i + 3;
      while (end < lower.size() && lower[end] >= 'a' && lower[end] <= 'z') ++end;
      if (end < lower.size() && lower[end] == '=') return true;
    }
  }
  return false;
}

/// Whether a tag's href or src value (the serialiser writes them as ` href="...`) starts with
/// javascript: after blanks. Outside tags the same letters are text.
bool links_to_script(std::string_view lower) {
  bool in_tag = false;
  bool in_value = false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c = lower[i];
    if (in_tag && c == '"') in_value = !in_value;
    if (in_value) continue;
    if (c == '<') in_tag = true;
    if (c == '>') in_tag = false;
    if (!in_tag || c != ' ') continue;
    for (const std::string_view attribute : {"href=\"", "src=\""}) {
      if (lower.compare(i + 1, attribute.size(), attribute) != 0) continue;
      std::size_t value = i + 1 + attribute.size();
      while (value < lower.size() && (lower[value] == ' ' || lower[value] == '\t' || lower[value] == '\n')) ++value;
      if (lower.compare(value, 11, "javascript:") == 0) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const auto images =
      std::make_shared<const service::InlineImageMap>(service::InlineImageMap{{"a@b", "data:image/png;base64,AAAA"}});
  const service::SanitizedHtml once = service::sanitize_email_html(html, images);
  const service::SanitizedHtml twice = service::sanitize_email_html(once.html, images);
  if (!text::utf8::is_valid(once.html) || holds_control(once.html)) std::abort();
  if (twice.html != once.html) std::abort();
  const std::string lower = without_style_contents(text::to_lower_ascii(once.html));
  if (lower.find("<script") != std::string::npos) std::abort();
  if (holds_event_handler(lower)) std::abort();
  if (links_to_script(lower)) std::abort();
  return 0;
}
