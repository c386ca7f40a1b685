// html_nesting.cpp - a tokenizer-level model of the parser's stack of open elements.
//
// The scan follows the HTML tokenizer closely where a mistake would make the model shallower
// than the parser (where tags, attribute values, comments and raw text begin and end), and
// errs towards a deeper model everywhere else:
//  (1) every start tag opens an element, except void elements outside SVG and MathML, a
//      self-closing <svg/> or <math/>, and html, head and body (the parser opens those once);
//  (2) an end tag closes elements only when its element is the current one, or, outside
//      foreign content, when the parser's rule for that end tag surely pops down to it (no
//      element that stops the parser's search lies above it);
//  (3) formatting elements closed by something else than their own end tag stay counted,
//      since the parser reopens them, until their end tag or the end of their table cell;
//  (4) inside raw text (style, script, ...) nothing is a tag, unless SVG or MathML may be open,
//      where every "<" and letter counts as a start tag that never closes.
#include "html/html_nesting.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/ascii_case.hpp"

namespace service {
namespace {

[[nodiscard]] bool is_ascii_alpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The tokenizer's white space (CR is folded into LF before it).
[[nodiscard]] bool is_tag_space(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// What the model needs to know of an element, by its name.
enum Flag : std::uint32_t {
  kVoid = 1U << 0,          // no end tag, never opened in HTML content
  kOpenedOnce = 1U << 1,    // html, head, body: the parser opens each once at most
  kRawText = 1U << 2,       // its content is text up to its own end tag
  kFormatting = 1U << 3,    // goes on the list of formatting elements
  kMarker = 1U << 4,        // puts a marker on that list
  kScope = 1U << 5,         // ends the parser's default scope
  kTableScope = 1U << 6,    // ends its table scope
  kBlockEnd = 1U << 7,      // its end tag pops down to it when it is in scope
  kTableEnd = 1U << 8,      // its end tag pops down to it when it is in table scope
  kHeading = 1U << 9,       // h1 to h6
  kClosesP = 1U << 10,      // its start tag closes a current <p>
  kSpecial = 1U << 11,      // an end tag without a rule of its own stops at it
  kForeignRoot = 1U << 12,  // svg, math
  kButton = 1U << 13,       // ends the button scope of "</p>"
  kList = 1U << 14,         // ol, ul: end the list item scope of "</li>"
};

struct NameFlags {
  std::string_view name;
  std::uint32_t flags;
};

constexpr std::uint32_t kBlock = kBlockEnd | kClosesP | kSpecial;
constexpr std::uint32_t kMarkerScope = kMarker | kScope | kSpecial;

// Sorted by name for the binary search of `flags_of`.
constexpr std::array<NameFlags, 103> kNames = {{
    {"a", kFormatting},
    {"address", kBlock},
    {"applet", kMarkerScope | kBlockEnd},
    {"area", kVoid | kSpecial},
    {"article", kBlock},
    {"aside", kBlock},
    {"b", kFormatting},
    {"base", kVoid | kSpecial},
    {"basefont", kVoid | kSpecial},
    {"bgsound", kVoid | kSpecial},
    {"big", kFormatting},
    {"blockquote", kBlock},
    {"body", kOpenedOnce | kSpecial},
    {"br", kVoid | kSpecial},
    {"button", kBlockEnd | kSpecial | kButton},
    {"caption", kMarkerScope | kTableEnd},
    {"center", kBlock},
    {"code", kFormatting},
    {"col", kVoid | kSpecial},
    {"colgroup", kSpecial},
    {"dd", kBlock},
    {"details", kBlock},
    {"dialog", kBlockEnd | kClosesP},
    {"dir", kBlock},
    {"div", kBlock},
    {"dl", kBlock},
    {"dt", kBlock},
    {"em", kFormatting},
    {"embed", kVoid | kSpecial},
    {"fieldset", kBlock},
    {"figcaption", kBlock},
    {"figure", kBlock},
    {"font", kFormatting},
    {"footer", kBlock},
    {"form", kClosesP | kSpecial},
    {"frame", kVoid | kSpecial},
    {"frameset", kSpecial},
    {"h1", kHeading | kClosesP | kSpecial},
    {"h2", kHeading | kClosesP | kSpecial},
    {"h3", kHeading | kClosesP | kSpecial},
    {"h4", kHeading | kClosesP | kSpecial},
    {"h5", kHeading | kClosesP | kSpecial},
    {"h6", kHeading | kClosesP | kSpecial},
    {"head", kOpenedOnce | kSpecial},
    {"header", kBlock},
    {"hgroup", kBlock},
    {"hr", kVoid | kClosesP | kSpecial},
    {"html", kOpenedOnce | kScope | kTableScope | kSpecial},
    {"i", kFormatting},
    {"iframe", kRawText | kSpecial},
    {"image", kVoid},
    {"img", kVoid | kSpecial},
    {"input", kVoid | kSpecial},
    {"isindex", kVoid},
    {"keygen", kVoid | kSpecial},
    {"li", kClosesP | kSpecial},
    {"link", kVoid | kSpecial},
    {"listing", kBlock},
    {"main", kBlock},
    {"marquee", kMarkerScope | kBlockEnd},
    {"math", kForeignRoot},
    {"menu", kBlock},
    {"meta", kVoid | kSpecial},
    {"nav", kBlock},
    {"nobr", kFormatting},
    {"noembed", kRawText | kSpecial},
    {"noframes", kRawText | kSpecial},
    {"noscript", kSpecial},
    {"object", kMarkerScope | kBlockEnd},
    {"ol", kBlock | kList},
    {"optgroup", 0},
    {"option", 0},
    {"p", kClosesP | kSpecial},
    {"param", kVoid | kSpecial},
    {"plaintext", kRawText | kClosesP | kSpecial},
    {"pre", kBlock},
    {"s", kFormatting},
    {"script", kRawText | kSpecial},
    {"section", kBlock},
    {"select", kSpecial},
    {"small", kFormatting},
    {"source", kVoid | kSpecial},
    {"strike", kFormatting},
    {"strong", kFormatting},
    {"style", kRawText | kSpecial},
    {"summary", kBlock},
    {"svg", kForeignRoot},
    {"table", kScope | kTableScope | kTableEnd | kSpecial},
    {"tbody", kTableEnd | kSpecial},
    {"td", kMarkerScope | kTableEnd},
    {"template", kMarkerScope | kTableScope},
    {"textarea", kRawText | kSpecial},
    {"tfoot", kTableEnd | kSpecial},
    {"th", kMarkerScope | kTableEnd},
    {"thead", kTableEnd | kSpecial},
    {"title", kRawText | kSpecial},
    {"tr", kTableEnd | kSpecial},
    {"track", kVoid | kSpecial},
    {"tt", kFormatting},
    {"u", kFormatting},
    {"ul", kBlock | kList},
    {"wbr", kVoid | kSpecial},
    {"xmp", kRawText | kClosesP | kSpecial},
}};
static_assert(std::is_sorted(kNames.begin(), kNames.end(),
                             [](const NameFlags& a, const NameFlags& b) { return a.name < b.name; }));

// The flags of a tag name in any ASCII case; 0 for names the model has no rule for.
[[nodiscard]] std::uint32_t flags_of(std::string_view name) noexcept {
  constexpr std::size_t kLongest = 10;
  if (name.size() > kLongest) return 0;
  std::array<char, kLongest> lower{};
  for (std::size_t i = 0; i < name.size(); ++i) lower[i] = text::ascii_lower(name[i]);
  const std::string_view key(lower.data(), name.size());
  const auto* found = std::lower_bound(kNames.begin(), kNames.end(), key,
                                       [](const NameFlags& entry, std::string_view k) { return entry.name < k; });
  return found != kNames.end() && found->name == key ? found->flags : 0;
}

[[nodiscard]] bool same_name(std::string_view a, std::string_view b) noexcept {
  return text::equals_ascii_case_insensitive(a, b);
}

/// One open element of the model.
struct OpenElement {
  std::string_view name;
  std::uint32_t flags = 0;
};

/// One entry of the model's list of formatting elements.
struct FormattingEntry {
  bool marker = false;
  bool open = true;             // still on the stack
  std::size_t stack_index = 0;  // its place on the stack while open
  std::string_view name;
  std::string_view attributes;  // the source text of its attributes
};

/// A tag as the tokenizer reads it.
struct Tag {
  std::string_view name;
  std::string_view attributes;  // the source text between the name and the tag's end, up to `attributes_cut`
  bool self_closing = false;
  std::size_t attribute_count = 0;
  std::size_t attributes_cut = 0;  // offset of the first attribute past the limit; 0 when there is none
  std::size_t next = 0;            // offset after its ">"
};

class NestingModel {
 public:
  explicit NestingModel(std::size_t max_depth) : max_depth_(max_depth) {}

  [[nodiscard]] std::size_t depth() const noexcept { return stack_.size() + reopenable_ + uncounted_opens_; }
  /// True while an svg or math element may be open, where the rules of HTML content do not hold.
  [[nodiscard]] bool foreign() const noexcept { return foreign_roots_ > 0; }

  /// False when the start tag would go beyond the limit; the model is then as it was.
  [[nodiscard]] bool start(const Tag& tag) {
    const std::uint32_t flags = flags_of(tag.name);
    if ((flags & kOpenedOnce) != 0) return true;
    // A self-closing svg or math element is closed at once; a void element never opens.
    const bool opens = !(((flags & kForeignRoot) != 0 && tag.self_closing) || (!foreign() && (flags & kVoid) != 0));
    // Judged before the ends the tag implies: a refused tag is left out of the text, so the
    // parser never sees it and closes nothing for it. An element of raw text holds no element,
    // so it may go one beyond the limit.
    const bool raw_text = !foreign() && (flags & kRawText) != 0;
    if (opens && depth() + 1 > max_depth_ + (raw_text ? 1 : 0)) return false;
    if (!foreign()) close_implied_by(flags, tag.name);
    if (!opens) return true;
    if (!foreign() && (flags & (kFormatting | kMarker)) != 0) {
      if ((flags & kFormatting) != 0) forget_fourth_twin(tag);
      formatting_.push_back({.marker = (flags & kMarker) != 0,
                             .open = true,
                             .stack_index = stack_.size(),
                             .name = tag.name,
                             .attributes = tag.attributes});
    }
    if ((flags & kForeignRoot) != 0) ++foreign_roots_;
    stack_.push_back({.name = tag.name, .flags = flags});
    return true;
  }

  void end(std::string_view name) {
    const std::uint32_t flags = flags_of(name);
    if (top_is(name)) {
      pop();
      if ((flags & kFormatting) != 0) forget_closed_formatting(name);
      return;
    }
    if (foreign()) return;
    if ((flags & kFormatting) != 0) {
      // The parser drops a formatting entry whose element is no longer open.
      forget_closed_formatting(name);
    } else if (same_name(name, "p")) {
      pop_down_to(name, kScope | kButton);
    } else if (same_name(name, "li")) {
      pop_down_to(name, kScope | kList);
    } else if ((flags & kBlockEnd) != 0) {
      pop_down_to(name, kScope);
    } else if ((flags & kTableEnd) != 0) {
      pop_down_to(name, kTableScope);
    } else if ((flags & kHeading) != 0) {
      pop_down_to_heading();
    } else if ((flags & kSpecial) == 0) {
      pop_down_to(name, kSpecial);
    }
  }

  /// A "<" and letter inside raw text that may be foreign content: an element that never closes.
  [[nodiscard]] bool uncertain_start() {
    if (depth() + 1 > max_depth_) return false;
    ++uncounted_opens_;
    return true;
  }

 private:
  [[nodiscard]] bool top_is(std::string_view name) const noexcept {
    return !stack_.empty() && same_name(stack_.back().name, name);
  }
  [[nodiscard]] bool top_has(std::uint32_t flags) const noexcept {
    return !stack_.empty() && (stack_.back().flags & flags) != 0;
  }

  void pop_if_top(std::string_view name) {
    if (top_is(name)) pop();
  }

  // The ends that a start tag implies when the element they close is the current one.
  void close_implied_by(std::uint32_t flags, std::string_view name) {
    const auto is = [name](std::string_view n) { return same_name(name, n); };
    if (is("li")) pop_if_top("p"), pop_if_top("li");
    if (is("dd") || is("dt")) pop_if_top("p"), pop_if_top("dd"), pop_if_top("dt");
    if ((flags & kClosesP) != 0) pop_if_top("p");
    if ((flags & kHeading) != 0 && top_has(kHeading)) pop();
    const bool row_group = is("tbody") || is("thead") || is("tfoot");
    if (is("td") || is("th") || is("tr") || row_group) pop_if_top("td"), pop_if_top("th");
    if (is("tr") || row_group) pop_if_top("tr");
    if (row_group) pop_if_top("tbody"), pop_if_top("thead"), pop_if_top("tfoot");
    if (is("option") || is("optgroup")) pop_if_top("option");
    if (is("optgroup")) pop_if_top("optgroup");
  }

  // Pops down to the nearest open `name`, unless an element with one of `stops` lies above it.
  void pop_down_to(std::string_view name, std::uint32_t stops) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (same_name(stack_[i].name, name)) {
        while (stack_.size() > i) pop();
        return;
      }
      if ((stack_[i].flags & stops) != 0) return;
    }
  }

  void pop_down_to_heading() {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if ((stack_[i].flags & kHeading) != 0) {
        while (stack_.size() > i) pop();
        return;
      }
      if ((stack_[i].flags & kScope) != 0) return;
    }
  }

  void pop() {
    const OpenElement element = stack_.back();
    const std::size_t index = stack_.size() - 1;
    stack_.pop_back();
    if ((element.flags & kForeignRoot) != 0) --foreign_roots_;
    if ((element.flags & (kFormatting | kMarker)) == 0) return;
    for (std::size_t i = formatting_.size(); i-- > 0;) {
      FormattingEntry& entry = formatting_[i];
      if (!entry.open || entry.stack_index != index) continue;
      if (entry.marker) {
        // Closing a cell, caption or object clears the list back to its marker.
        for (std::size_t j = i + 1; j < formatting_.size(); ++j) {
          if (!formatting_[j].open) --reopenable_;
        }
        formatting_.resize(i);
      } else {
        entry.open = false;
        ++reopenable_;
      }
      return;
    }
  }

  // The parser keeps at most three identical formatting entries after the last marker and drops
  // the earliest when a fourth comes. Entries count as identical here only when their source
  // text is the same, which they then surely are; the parser may find more of them identical.
  void forget_fourth_twin(const Tag& tag) {
    std::size_t twins = 0;
    std::size_t earliest = 0;
    for (std::size_t i = formatting_.size(); i-- > 0;) {
      const FormattingEntry& entry = formatting_[i];
      if (entry.marker) break;
      if (same_name(entry.name, tag.name) && entry.attributes == tag.attributes) {
        ++twins;
        earliest = i;
      }
    }
    if (twins < 3) return;
    if (!formatting_[earliest].open) --reopenable_;
    formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(earliest));
  }

  // Removes the last closed entry named `name` after the last marker.
  void forget_closed_formatting(std::string_view name) {
    for (std::size_t i = formatting_.size(); i-- > 0;) {
      const FormattingEntry& entry = formatting_[i];
      if (entry.marker) return;
      if (entry.open || !same_name(entry.name, name)) continue;
      --reopenable_;
      formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }

  std::size_t max_depth_;
  std::vector<OpenElement> stack_;
  std::vector<FormattingEntry> formatting_;
  std::size_t foreign_roots_ = 0;
  std::size_t reopenable_ = 0;       // closed formatting elements the parser may reopen
  std::size_t uncounted_opens_ = 0;  // possible tags inside raw text of possible foreign content
};

[[nodiscard]] std::size_t attributes_end(const Tag& tag, std::size_t end) noexcept {
  return tag.attributes_cut == 0 ? end : tag.attributes_cut;
}

// Reads the tag whose "<" is at `lt`; `end` tells whether it is "</". When the text ends inside
// it, `next` stays 0: the tokenizer then emits no tag at all, though it has read its attributes.
[[nodiscard]] Tag read_tag(std::string_view html, std::size_t lt, bool end) {
  std::size_t pos = lt + (end ? 2 : 1);
  const std::size_t name_start = pos;
  while (pos < html.size() && !is_tag_space(html[pos]) && html[pos] != '/' && html[pos] != '>') ++pos;
  Tag tag{.name = html.substr(name_start, pos - name_start)};
  const std::size_t attributes_start = pos;
  while (pos < html.size()) {
    const char c = html[pos];
    if (is_tag_space(c)) {
      ++pos;
    } else if (c == '>') {
      tag.attributes = html.substr(attributes_start, attributes_end(tag, pos) - attributes_start);
      tag.next = pos + 1;
      return tag;
    } else if (c == '/') {
      ++pos;
      if (pos < html.size() && html[pos] == '>') {
        tag.attributes = html.substr(attributes_start, attributes_end(tag, pos - 1) - attributes_start);
        tag.self_closing = true;
        tag.next = pos + 1;
        return tag;
      }
    } else {
      // An attribute name (its first character may be "="), then maybe a value.
      if (++tag.attribute_count == kMaxHtmlAttributes + 1) tag.attributes_cut = pos;
      ++pos;
      while (pos < html.size() && !is_tag_space(html[pos]) && html[pos] != '/' && html[pos] != '>' &&
             html[pos] != '=') {
        ++pos;
      }
      while (pos < html.size() && is_tag_space(html[pos])) ++pos;
      if (pos >= html.size() || html[pos] != '=') continue;
      ++pos;
      while (pos < html.size() && is_tag_space(html[pos])) ++pos;
      if (pos >= html.size()) return tag;
      if (html[pos] == '"' || html[pos] == '\'') {
        const std::size_t close = html.find(html[pos], pos + 1);
        if (close == std::string_view::npos) return tag;
        pos = close + 1;
      } else {
        while (pos < html.size() && !is_tag_space(html[pos]) && html[pos] != '>') ++pos;
      }
    }
  }
  return tag;
}

// Offset after the comment that opens with "<!--" at `lt`: the tokenizer ends a comment at
// "<!-->", "<!--->", the first "-->" or "--!>", or the end of the text.
[[nodiscard]] std::size_t comment_end(std::string_view html, std::size_t lt) {
  const std::size_t body = lt + 4;
  if (html.substr(body).starts_with(">")) return body + 1;
  if (html.substr(body).starts_with("->")) return body + 2;
  const std::size_t dashes = html.find("-->", body);
  const std::size_t bang = html.find("--!>", body);
  if (dashes == std::string_view::npos && bang == std::string_view::npos) return html.size();
  if (bang == std::string_view::npos || (dashes != std::string_view::npos && dashes < bang)) return dashes + 3;
  return bang + 4;
}

[[nodiscard]] std::size_t after_next(std::string_view html, std::size_t from, std::string_view closer) {
  const std::size_t at = html.find(closer, from);
  return at == std::string_view::npos ? html.size() : at + closer.size();
}

// Offset of the end tag that closes raw text `name` (an appropriate end tag: "</name" followed
// by white space, "/" or ">"), or the end of the text.
[[nodiscard]] std::size_t raw_text_end(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1)) {
    const std::size_t after = at + 2 + name.size();
    if (after < html.size() && text::equals_ascii_case_insensitive(html.substr(at + 2, name.size()), name) &&
        (is_tag_space(html[after]) || html[after] == '/' || html[after] == '>')) {
      return at;
    }
  }
  return html.size();
}

// The text with pieces left out or replaced, copied only once the first change is made.
class Rewrite {
 public:
  explicit Rewrite(std::string_view html) : html_(html) {}

  /// Puts `with` in place of [from, to). REQUIRES: from is not before the end of the last change.
  void replace(std::size_t from, std::size_t to, std::string_view with) {
    if (!out_) {
      out_.emplace();
      out_->reserve(html_.size());
    }
    out_->append(html_.substr(copied_, from - copied_));
    out_->append(with);
    copied_ = to;
  }
  void drop(std::size_t from, std::size_t to) { replace(from, to, {}); }

  /// The text up to `end`, when anything was changed or `end` is not the end of the text.
  [[nodiscard]] std::optional<std::string> finish(std::size_t end) {
    if (!out_ && end == html_.size()) return std::nullopt;
    if (!out_) return std::string(html_.substr(0, end));
    out_->append(html_.substr(copied_, end - copied_));
    return std::move(out_);
  }

 private:
  std::string_view html_;
  std::optional<std::string> out_;
  std::size_t copied_ = 0;
};

// Start tags left out by name (in ASCII lower case), whose end tags are left out in turn.
class LeftOutElements {
 public:
  void add(std::string_view name) { ++counts_[text::to_lower_ascii(name)]; }

  /// True, and one fewer left to match, when an element of this name was left out.
  [[nodiscard]] bool take(std::string_view name) {
    if (counts_.empty()) return false;
    const auto found = counts_.find(text::to_lower_ascii(name));
    if (found == counts_.end()) return false;
    if (--found->second == 0) counts_.erase(found);
    return true;
  }

 private:
  std::unordered_map<std::string, std::size_t> counts_;
};

}  // namespace

ParseSafeHtml make_parse_safe(std::string_view html, std::size_t max_depth) {
  NestingModel model(max_depth);
  Rewrite rewrite(html);
  LeftOutElements left_out;
  ParseSafeHtml safe;
  const auto done = [&](std::size_t end) {
    safe.rewritten = rewrite.finish(end);
    return std::move(safe);
  };
  std::size_t pos = 0;
  while (true) {
    const std::size_t lt = html.find('<', pos);
    if (lt == std::string_view::npos || lt + 1 >= html.size()) return done(html.size());
    const char next = html[lt + 1];
    if (is_ascii_alpha(next) || (next == '/' && lt + 2 < html.size() && is_ascii_alpha(html[lt + 2]))) {
      const bool end = next == '/';
      const Tag tag = read_tag(html, lt, end);
      if (tag.next == 0) {
        // The tokenizer drops a tag that the text ends in, but reads all of its attributes
        // first; none of it would be shown.
        return done(tag.attributes_cut == 0 ? html.size() : lt);
      }
      pos = tag.next;
      if (end) {
        if (left_out.take(tag.name)) {
          rewrite.drop(lt, tag.next);
          continue;
        }
        // The parser ignores an end tag's attributes, so leaving them out loses nothing.
        if (tag.attributes_cut != 0) rewrite.replace(tag.attributes_cut, tag.next, ">");
        model.end(tag.name);
        continue;
      }
      if (!model.start(tag)) {
        rewrite.drop(lt, tag.next);
        left_out.add(tag.name);
        safe.omitted.deep_markup = true;
        continue;
      }
      if (tag.attributes_cut != 0) {
        rewrite.replace(tag.attributes_cut, tag.next, tag.self_closing ? "/>" : ">");
        safe.omitted.extra_attributes = true;
      }
      // A self-closing flag does not stop raw text in HTML content.
      if ((flags_of(tag.name) & kRawText) == 0) continue;
      const bool plaintext = text::equals_ascii_case_insensitive(tag.name, "plaintext");
      const std::size_t raw_end = plaintext ? html.size() : raw_text_end(html, pos, tag.name);
      if (model.foreign()) {
        // Inside SVG or MathML these elements hold markup; count every possible start tag.
        for (std::size_t at = html.find('<', pos); at < raw_end; at = html.find('<', at + 1)) {
          if (at + 1 < html.size() && is_ascii_alpha(html[at + 1]) && !model.uncertain_start()) {
            safe.omitted.end_past_nesting_bound = true;
            return done(at);
          }
        }
      }
      pos = raw_end;
    } else if (next == '!') {
      if (html.substr(lt).starts_with("<!--")) {
        pos = comment_end(html, lt);
      } else if (model.foreign() && html.substr(lt).starts_with("<![CDATA[")) {
        // In foreign content a CDATA section runs to "]]>"; in HTML it is a comment up to ">".
        // Either way what lies inside is skipped; the earlier ">" may not be its end, so every
        // possible start tag inside is counted.
        const std::size_t cdata_end = after_next(html, lt, "]]>");
        for (std::size_t at = html.find('<', lt + 1); at < cdata_end; at = html.find('<', at + 1)) {
          if (at + 1 < html.size() && is_ascii_alpha(html[at + 1]) && !model.uncertain_start()) {
            safe.omitted.end_past_nesting_bound = true;
            return done(at);
          }
        }
        pos = cdata_end;
      } else {
        pos = after_next(html, lt, ">");
      }
    } else if (next == '?' || next == '/') {
      // A bogus comment ("<?...>", "</ ...>") ends at the next ">"; "</>" is nothing.
      pos = after_next(html, lt, ">");
    } else {
      pos = lt + 1;
    }
  }
}

}  // namespace service
