// sanitizer_policy.cpp - the allow lists of the display sanitiser.
#include "sanitizer_policy.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "text/ascii_case.hpp"

namespace service::html_policy {
namespace {

// Names are matched exactly, in the lower case the parser gives, and their order carries no
// meaning. The declared size must match the list: a larger size would leave empty places, which
// equal an empty name. "style" can stay because rewrite_style_elements later passes its CSS
// through sanitize_css.
constexpr std::array<std::string_view, 78> kAllowedElements = {
    "a",          "abbr",    "acronym", "area",   "article", "aside", "b",     "bdi",        "bdo",    "big",
    "blockquote", "br",      "caption", "center", "cite",    "code",  "col",   "colgroup",   "data",   "dd",
    "del",        "details", "dfn",     "div",    "dl",      "dt",    "em",    "figcaption", "figure", "font",
    "footer",     "h1",      "h2",      "h3",     "h4",      "h5",    "h6",    "header",     "hgroup", "hr",
    "i",          "img",     "ins",     "kbd",    "li",      "map",   "mark",  "nav",        "ol",     "p",
    "pre",        "q",       "rp",      "rt",     "rtc",     "ruby",  "s",     "samp",       "small",  "span",
    "strike",     "strong",  "style",   "sub",    "summary", "sup",   "table", "tbody",      "td",     "th",
    "thead",      "time",    "tr",      "tt",     "u",       "ul",    "var",   "wbr"};

// These are element names only: "title" is removed here as an element, while kEveryElement accepts
// it as an attribute.
constexpr std::array<std::string_view, 10> kRemovedWithContent = {
    "script", "title", "xml", "noscript", "template", "object", "iframe", "noembed", "noframes", "frameset"};

// Being listed here doesn't let a value through unread: "style" and "background" are rewritten or
// dropped by UrlAttributeFilter.
constexpr std::array<std::string_view, 17> kEveryElement = {
    "lang",  "title",  "style",  "class",       "align",       "valign", "bgcolor", "color",     "dir",
    "width", "height", "border", "cellpadding", "cellspacing", "face",   "size",    "background"};

struct ElementAttributes {
  std::string_view element;
  // Seven places are just enough for "th", the longest entry; an eighth name needs a larger array.
  std::array<std::string_view, 7> attributes;  // unused places are empty
};

// Keep one entry per element, since the lookup stops at the first match. Names that kEveryElement
// also holds, such as "align", stay allowed even if taken out here.
constexpr std::array<ElementAttributes, 16> kElementAttributes = {{
    {"a", {"href", "hreflang"}},
    {"bdo", {"dir"}},
    {"blockquote", {"cite"}},
    {"col", {"align", "char", "charoff", "span"}},
    {"colgroup", {"align", "char", "charoff", "span"}},
    {"del", {"cite", "datetime"}},
    {"hr", {"align", "size", "width"}},
    {"img", {"align", "alt", "height", "src", "width"}},
    {"ins", {"cite", "datetime"}},
    {"ol", {"start"}},
    {"q", {"cite"}},
    {"table", {"align", "char", "charoff", "summary"}},
    {"tbody", {"align", "char", "charoff"}},
    {"td", {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
    {"th", {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
    {"thead", {"align", "char", "charoff"}},
}};
// Looked up before kElementAttributes, so a "tr" entry added to that table would have no effect.
constexpr ElementAttributes kRowAttributes = {"tr", {"align", "char", "charoff"}};

// Passing this list is not enough for a link: UrlAttributeFilter later drops an href that begins
// with cid: or data:.
constexpr std::array<std::string_view, 5> kAllowedSchemes = {"http", "https", "mailto", "cid", "data"};

template <std::size_t N>
[[nodiscard]] bool contains(const std::array<std::string_view, N>& names, std::string_view name) noexcept {
  return std::find(names.begin(), names.end(), name) != names.end();
}

[[nodiscard]] bool is_ascii_alpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
[[nodiscard]] bool is_scheme_char(char c) noexcept {
  return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
// Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
// count as controls.
[[nodiscard]] bool is_c0_or_space(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

bool is_allowed_element(std::string_view element) noexcept { return contains(kAllowedElements, element); }

bool is_removed_with_content(std::string_view element) noexcept { return contains(kRemovedWithContent, element); }

bool is_allowed_attribute(std::string_view element, std::string_view attribute) noexcept {
  // The unused places in the attribute arrays are empty strings, so an empty name would otherwise
  // match, for example, the entry for "a".
  if (attribute.empty()) return false;
  if (contains(kEveryElement, attribute)) return true;
  if (element == kRowAttributes.element) return contains(kRowAttributes.attributes, attribute);
  for (const ElementAttributes& entry : kElementAttributes) {
    if (entry.element == element) return contains(entry.attributes, attribute);
  }
  return false;
}

// "background" takes no scheme check; UrlAttributeFilter resolves it as an image instead.
bool is_url_attribute(std::string_view attribute) noexcept { return attribute == "href" || attribute == "src"; }

// Reads up to the first character that settles the matter. " Java\tScript:x" loses its leading
// space, skips the tab and reaches ":" with ten scheme characters, so it is refused; "img/a.png"
// stops at "/" and passes as relative.
bool has_allowed_scheme(std::string_view url) noexcept {
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  // Long enough for every allowed scheme; a longer scheme is none of them.
  constexpr std::size_t kLongestScheme = 8;
  std::string scheme;
  // Goes on counting past the eight characters stored, so an overlong scheme is recognised while
  // the string stays short.
  std::size_t scheme_length = 0;
  for (const char c : url) {
    // If a tab or line break were not skipped, it would fail the scheme character test below, and
    // "java\nscript:" would pass as relative.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') {
      // A scheme is a letter followed by letters, digits, "+", "-" and "."; anything else
      // before the first ":" makes the value a relative reference.
      return scheme_length > 0 && scheme_length <= kLongestScheme &&
             contains(kAllowedSchemes, std::string_view(scheme));
    }
    // The first character must be a letter, so "1a:b" is relative.
    if (scheme_length == 0 ? !is_ascii_alpha(c) : !is_scheme_char(c)) return true;
    if (++scheme_length <= kLongestScheme) scheme.push_back(text::ascii_lower(c));
  }
  // No ":" was found, so the value is relative; an empty value ends here too.
  return true;
}

}  // namespace service::html_policy
