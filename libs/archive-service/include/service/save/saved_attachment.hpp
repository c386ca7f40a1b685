// saved_attachment.hpp - what saving one attachment to a file reports back to the page.
//
// A plain record; the bridge writes it as JSON under the keys in the comments, in this order.
#pragma once

#include <cstdint>
#include <string>

namespace service {

struct SavedAttachment {
  std::string path;         // "path": the final path as display text, invalid UTF-8 as U+FFFD
  std::uint64_t bytes = 0;  // "bytes": bytes written to the file
  std::string sha256;       // "sha256": of those bytes, 64 lower-case hex digits

  friend bool operator==(const SavedAttachment&, const SavedAttachment&) = default;
};

}  // namespace service
