// style_element_pass.cpp - one forward search for style elements over the serialised HTML.
#include "style_element_pass.hpp"

#include <string_view>

#include "html/sanitize_css.hpp"
#include "numeric_references.hpp"
#include "text/ascii_case.hpp"

namespace service {
namespace {

constexpr std::string_view kStyleStart = "<style";
constexpr std::string_view kStyleEnd = "</style>";

// Offset of the next style start tag at or after `from` ("<style" then " " or ">"), or npos.
[[nodiscard]] std::size_t find_style_start(std::string_view html, std::size_t from) noexcept {
  for (std::size_t at = html.find(kStyleStart, from); at != std::string_view::npos;
       at = html.find(kStyleStart, at + 1)) {
    const std::size_t after = at + kStyleStart.size();
    if (after < html.size() && (html[after] == ' ' || html[after] == '>')) return at;
  }
  return std::string_view::npos;
}

// Appends `css` with each "</style" in any ASCII case written as "<\/style".
void append_unclosable(std::string& out, std::string_view css) {
  constexpr std::string_view kEndTagName = "</style";
  std::size_t pos = 0;
  for (std::size_t at = css.find("</"); at != std::string_view::npos; at = css.find("</", at + 1)) {
    if (!text::starts_with_ascii_case_insensitive(css.substr(at), kEndTagName)) continue;
    out.append(css.substr(pos, at - pos));
    out += "<\\/";
    pos = at + 2;
  }
  out.append(css.substr(pos));
}

}  // namespace

std::string rewrite_style_elements(std::string html, const InlineImageMap& images,
                                   std::atomic<std::uint64_t>& blocked) {
  const std::string_view in = html;
  std::size_t start = find_style_start(in, 0);
  if (start == std::string_view::npos) return html;
  std::string out;
  out.reserve(in.size());
  std::size_t copied = 0;
  while (start != std::string_view::npos) {
    const std::size_t tag_end = in.find('>', start);
    if (tag_end == std::string_view::npos) break;
    const std::size_t content = tag_end + 1;
    const std::size_t close = in.find(kStyleEnd, content);
    const std::size_t content_end = close == std::string_view::npos ? in.size() : close;
    out.append(in.substr(copied, content - copied));
    // Dropping backslashes can join a numeric reference's pieces; the next pass would clamp it.
    std::string css = sanitize_css(in.substr(content, content_end - content), images, blocked);
    if (auto clamped = clamp_numeric_references(css)) css = std::move(*clamped);
    append_unclosable(out, css);
    copied = content_end;
    if (close == std::string_view::npos) break;
    start = find_style_start(in, close + kStyleEnd.size());
  }
  out.append(in.substr(copied));
  return out;
}

}  // namespace service
