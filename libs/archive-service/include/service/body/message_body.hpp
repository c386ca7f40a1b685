// message_body.hpp - one body as the reading pane shows it: display HTML or plain text, with its
// tab label and what the user should know about it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace service {

enum class BodyKind { Html, Plain, RtfDerived };

/// "html", "plain", "rtf-derived".
[[nodiscard]] std::string_view body_kind_text(BodyKind kind) noexcept;

/// Wire keys in order: kind, label, content, formattingPreserved, blockedRemoteImages, notes.
struct MessageBody {
  BodyKind kind = BodyKind::Plain;
  std::string label;
  std::string content;
  bool formatting_preserved = true;
  std::uint64_t blocked_remote_images = 0;
  std::vector<std::string> notes;

  friend bool operator==(const MessageBody&, const MessageBody&) = default;
};

}  // namespace service
