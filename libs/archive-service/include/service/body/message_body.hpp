// message_body.hpp - one body of an item as the reading pane shows it: its kind, tab label,
// content and notes. How the bodies are chosen and made display-safe is the service's own
// business (`body/render_message_body.hpp`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace service {

/// How a body's content is to be shown, in this order of values.
enum class BodyKind : std::uint8_t { Html, Plain, RtfDerived };

/// "html", "plain", "rtf-derived".
[[nodiscard]] std::string_view to_string(BodyKind kind) noexcept;

/// One shown body (fields in the order the bridge writes them).
struct MessageBody {
  BodyKind kind = BodyKind::Plain;
  /// "HTML", "Plain text" or "Text from RTF".
  std::string label;
  /// Display HTML for `Html`, plain text otherwise.
  std::string content;
  /// False only for text derived from native RTF.
  bool formatting_preserved = true;
  /// Remote image references removed by the sanitiser; 0 for text bodies.
  std::uint64_t blocked_remote_images = 0;
  std::vector<std::string> notes;
  friend bool operator==(const MessageBody&, const MessageBody&) = default;
};

}  // namespace service
