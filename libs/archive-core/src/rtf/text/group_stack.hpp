// group_stack.hpp - the state of the open RTF groups, saved on "{" and restored on "}".
//
// Only `kMaxRtfGroupDepth` saved states are kept. Braces nested deeper are counted, not saved:
// they share the state of the deepest saved group, so a hostile run of "{" costs a counter
// rather than memory, and everything still balances once the nesting comes back up.
//
//   archive::rtf::GroupStack groups;
//   groups.open();  groups.current().output_on = false;  groups.close();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/rtf/rtf_to_text.hpp"
#include "text/encoding.hpp"

namespace archive::rtf {

struct GroupState {
  /// The encoding of the current font, from the font table; none means the document encoding.
  std::optional<text::Encoding> font_encoding;
  /// How many fallback characters follow each `\u` character (`\uc`).
  std::int32_t unicode_skip = 1;
  bool output_on = true;
  bool in_html_tag = false;
  bool html_only_rtf = false;
  bool in_font_table = false;
};

class GroupStack {
 public:
  [[nodiscard]] GroupState& current() noexcept { return current_; }
  [[nodiscard]] const GroupState& current() const noexcept { return current_; }

  /// An opening brace: the new group starts as a copy of the current one.
  void open();
  /// A closing brace: restores the enclosing group; an unmatched brace changes nothing.
  void close() noexcept;

 private:
  GroupState current_;
  std::vector<GroupState> saved_;
  std::size_t untracked_depth_ = 0;  // open groups beyond the saved ones
};

}  // namespace archive::rtf
