// html_omissions.hpp - what of an HTML body the display sanitiser had to leave out.
//
// The bounds on a displayed body keep the parser's work and memory small; they never hide a
// loss. Each kind of omission is reported, so that the reading pane can say what is not shown.
#pragma once

namespace service {

struct HtmlOmissions {
  /// The text after the first `kMaxDisplayHtmlBytes` of the body.
  bool end_past_size_bound = false;
  /// The text after a point where the markup may nest too deep to be followed: inside raw text
  /// or a CDATA section that SVG or MathML may hold, where no tag can be told from text.
  bool end_past_nesting_bound = false;
  /// Elements nested deeper than `kMaxHtmlNesting`: their markup, not their text.
  bool deep_markup = false;
  /// Attributes of a tag beyond the first `kMaxHtmlAttributes`.
  bool extra_attributes = false;

  [[nodiscard]] bool any() const noexcept {
    return end_past_size_bound || end_past_nesting_bound || deep_markup || extra_attributes;
  }
  friend bool operator==(const HtmlOmissions&, const HtmlOmissions&) = default;
};

}  // namespace service
