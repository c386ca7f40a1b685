// html_cleaner.cpp - the gumbo tree walked with an explicit stack.
#include "html_cleaner.hpp"

#include <fmt/format.h>
#include <gumbo.h>

#include <initializer_list>
#include <variant>
#include <vector>

#include "html_escape.hpp"
#include "sanitizer_policy.hpp"
#include "text/ascii_case.hpp"

namespace service {
namespace {

/// The parser's output for one text, released with the options it was made with.
class ParsedFragment {
 public:
  explicit ParsedFragment(std::string_view html) : options_(kGumboDefaultOptions) {
    // Parse errors are not wanted; recording them would only cost memory.
    options_.max_errors = 0;
    options_.fragment_context = GUMBO_TAG_DIV;
    options_.fragment_namespace = GUMBO_NAMESPACE_HTML;
    output_ = gumbo_parse_with_options(&options_, html.data(), html.size());
  }
  ParsedFragment(const ParsedFragment&) = delete;
  ParsedFragment& operator=(const ParsedFragment&) = delete;
  ~ParsedFragment() {
    if (output_ != nullptr) gumbo_destroy_output(&options_, output_);
  }

  /// The html element whose children are the fragment; null if the parser gave nothing.
  [[nodiscard]] const GumboNode* root() const noexcept { return output_ == nullptr ? nullptr : output_->root; }

 private:
  GumboOptions options_;
  GumboOutput* output_ = nullptr;
};

// Elements serialised without an end tag or content.
[[nodiscard]] bool is_void_element(std::string_view name) noexcept {
  for (const std::string_view v : {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                                   "input", "keygen", "link", "meta", "param", "source", "track", "wbr"}) {
    if (name == v) return true;
  }
  return false;
}

// The element's name in lower case: the parser's for known tags, read from the source tag for
// others ("xml", Office tags such as "o:p"). Empty when neither is there.
[[nodiscard]] std::string element_name(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  std::string_view source(element.original_tag.data == nullptr ? "" : element.original_tag.data,
                          element.original_tag.length);
  if (!source.starts_with('<')) return {};
  source.remove_prefix(1);
  std::size_t end = 0;
  while (end < source.size() && source[end] != '>' && source[end] != '/' && source[end] != ' ' && source[end] != '\t' &&
         source[end] != '\n' && source[end] != '\f' && source[end] != '\r') {
    ++end;
  }
  return text::to_lower_ascii(source.substr(0, end));
}

[[nodiscard]] const GumboVector* children_of(const GumboNode& node) noexcept {
  if (node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE) return &node.v.element.children;
  return nullptr;
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
  out.push_back(' ');
  out += name;
  out += "=\"";
  html_escape::append_attribute_value(out, value);
  out.push_back('"');
}

void write_start_tag(std::string& out, std::string_view name, const GumboElement& element,
                     const UrlAttributeFilter& filter) {
  out.push_back('<');
  out += name;
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) continue;
    const std::string_view attribute_name = attribute->name;
    const std::string_view value = attribute->value;
    if (!html_policy::is_allowed_attribute(name, attribute_name)) continue;
    if (html_policy::is_url_attribute(attribute_name) && !html_policy::has_allowed_scheme(value)) continue;
    const AttributeVerdict verdict = filter.rewrite_url_attribute(name, attribute_name, value);
    if (const auto* replaced = std::get_if<verdict::Replace>(&verdict)) {
      append_attribute(out, attribute_name, replaced->value);
    } else if (std::holds_alternative<verdict::Keep>(verdict)) {
      append_attribute(out, attribute_name, value);
    }
  }
  if (name == "a") append_attribute(out, "rel", "noopener noreferrer");
  out.push_back('>');
}

/// One element being walked: its children from `next_child` on are still to come.
struct Frame {
  const GumboVector* children = nullptr;
  unsigned next_child = 0;
  std::string end_tag;    // written when the frame is left; empty for an element not kept
  bool raw_text = false;  // text inside is written as it is (the kept parent is a style element)
  // What the parser, reading the output, would close for an element written here, now that the
  // elements not kept no longer stand between (the parser nests such elements only through
  // them). Each is true when such an element is open and nothing between stops the parser's
  // search for it.
  bool inside_link = false;  // an a element, with no table cell or caption between
  bool heading = false;      // the nearest element written is a heading
  bool list_item = false;    // an li element
  bool definition = false;   // a dd or dt element
  bool paragraph = false;    // a p element in button scope
};

[[nodiscard]] bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) noexcept {
  for (const std::string_view n : names) {
    if (name == n) return true;
  }
  return false;
}

[[nodiscard]] bool is_heading(std::string_view name) noexcept {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// The kept elements that stop the parser's search for an open li, dd or dt.
[[nodiscard]] bool stops_item_search(std::string_view name) noexcept {
  return is_heading(name) ||
         is_one_of(name, {"article", "aside", "blockquote", "caption",    "center", "colgroup", "dd",
                          "details", "dl",    "dt",         "figcaption", "figure", "footer",   "header",
                          "hgroup",  "li",    "nav",        "ol",         "pre",    "style",    "summary",
                          "table",   "tbody", "td",         "th",         "thead",  "tr",       "ul"});
}

// The kept elements whose start tag closes an open p in button scope.
[[nodiscard]] bool closes_paragraph(std::string_view name) noexcept {
  return is_heading(name) ||
         is_one_of(name, {"article", "aside",      "blockquote", "center", "dd",      "details", "div", "dl",
                          "dt",      "figcaption", "figure",     "footer", "header",  "hgroup",  "hr",  "li",
                          "nav",     "ol",         "p",          "pre",    "summary", "table",   "ul"});
}

[[nodiscard]] bool is_table_scope(std::string_view name) noexcept {
  return is_one_of(name, {"table", "td", "th", "caption"});
}

// An element written inside `parent` that the parser, reading the output, would not nest there.
[[nodiscard]] bool would_close_its_parent(std::string_view name, const Frame& parent) noexcept {
  return (name == "a" && parent.inside_link) || (parent.heading && is_heading(name)) ||
         (name == "li" && parent.list_item) || ((name == "dd" || name == "dt") && parent.definition) ||
         (parent.paragraph && closes_paragraph(name));
}

// The frame of kept element `name` written inside `parent`.
[[nodiscard]] Frame kept_frame(std::string_view name, const Frame& parent, const GumboVector* children) {
  const bool cell = name == "td" || name == "th" || name == "caption";
  return {.children = children,
          .end_tag = fmt::format("</{}>", name),
          .raw_text = name == "style",
          .inside_link = name == "a" || (parent.inside_link && !cell),
          .heading = is_heading(name),
          .list_item = name == "li" || (parent.list_item && !stops_item_search(name)),
          .definition = name == "dd" || name == "dt" || (parent.definition && !stops_item_search(name)),
          .paragraph = name == "p" || (parent.paragraph && !is_table_scope(name))};
}

// The frame of an element not kept inside `parent`: its children stand where it stood.
[[nodiscard]] Frame unwrapped_frame(const Frame& parent, const GumboVector* children) {
  Frame frame = parent;
  frame.children = children;
  frame.next_child = 0;
  frame.end_tag.clear();
  return frame;
}

}  // namespace

std::string clean_html(std::string_view html, const UrlAttributeFilter& filter) {
  const ParsedFragment parsed(html);
  std::string out;
  const GumboNode* root = parsed.root();
  if (root == nullptr) return out;
  out.reserve(html.size());
  std::vector<Frame> stack;
  stack.push_back({.children = children_of(*root)});
  // Where the content of the last pre element written begins.
  std::size_t pre_content = std::string::npos;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.children == nullptr || frame.next_child >= frame.children->length) {
      out += frame.end_tag;
      stack.pop_back();
      continue;
    }
    const auto* node = static_cast<const GumboNode*>(frame.children->data[frame.next_child++]);
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        if (frame.raw_text) {
          html_escape::append_raw_text(out, node->v.text.text);
        } else {
          // The parser drops a line feed right after <pre>: one more keeps the text's own, also
          // where an element or comment before it is not written.
          if (out.size() == pre_content && node->v.text.text[0] == '\n') out.push_back('\n');
          html_escape::append_text(out, node->v.text.text);
        }
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = node->v.element;
        // SVG and MathML go with everything inside them.
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML) break;
        const std::string name = element_name(element);
        if (html_policy::is_removed_with_content(name)) break;
        if (!html_policy::is_allowed_element(name) || would_close_its_parent(name, frame)) {
          // Its children, cleaned in turn, take its place.
          stack.push_back(unwrapped_frame(frame, children_of(*node)));
          break;
        }
        write_start_tag(out, name, element, filter);
        if (is_void_element(name)) break;
        if (name == "pre") pre_content = out.size();
        stack.push_back(kept_frame(name, frame, children_of(*node)));
        break;
      }
      case GUMBO_NODE_COMMENT:
      case GUMBO_NODE_DOCUMENT:
        break;
    }
  }
  return out;
}

}  // namespace service
