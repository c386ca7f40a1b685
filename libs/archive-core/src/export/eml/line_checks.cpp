// line_checks.cpp - line-length and line-end tests.
#include "export/eml/line_checks.hpp"

namespace archive::eml_detail {

bool lines_shorter_than(std::span<const std::uint8_t> bytes, std::size_t limit) noexcept {
  std::size_t piece = 0;
  for (const std::uint8_t byte : bytes) {
    if (byte == '\n') {
      piece = 0;
      continue;
    }
    if (++piece >= limit) return false;
  }
  return true;
}

bool has_only_crlf_line_ends(std::span<const std::uint8_t> bytes) noexcept {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')) return false;
    if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace archive::eml_detail
