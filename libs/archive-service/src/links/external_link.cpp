// external_link.cpp - the scheme, length and character rules for links opened from a message.
#include "links/external_link.hpp"

#include <array>

#include "links/mailto_attachment.hpp"
#include "text/ascii_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

constexpr std::array<std::string_view, 3> kOpenedSchemes = {"https://", "http://", "mailto:"};

ApiError refused() {
  return ApiError::make(ApiErrorCode::DESTINATION_INVALID, "Link not opened",
                        "Only web (http, https) and e-mail (mailto) links can be opened from a message.",
                        "Copy the link text if you need it.");
}

bool has_opened_scheme(std::string_view link) {
  // Only the scheme's own bytes are lowered: a link can be long, and nothing after the scheme
  // takes part in the comparison.
  for (const std::string_view scheme : kOpenedSchemes) {
    if (link.size() >= scheme.size() && text::to_lower_ascii(link.substr(0, scheme.size())) == scheme) return true;
  }
  return false;
}

/// No control character (C0, DEL, C1), no space of any kind, nothing that is not UTF-8.
bool plain_characters(std::string_view link) {
  for (std::size_t pos = 0; pos < link.size();) {
    const text::utf8::Unit unit = text::utf8::decode_at(link, pos);
    if (!unit.valid) return false;
    const char32_t c = unit.code_point;
    if (c < U'\u0021' || (c >= U'\u007F' && c <= U'\u009F') || text::is_white_space(c)) return false;
    pos += unit.length;
  }
  return true;
}

}  // namespace

std::expected<std::string, ApiError> check_external_link(std::string_view link) {
  const std::string_view trimmed = text::trim_white_space(link);
  if (!has_opened_scheme(trimmed) || trimmed.size() > kMaxExternalLinkBytes) return std::unexpected(refused());
  if (!plain_characters(trimmed) || mailto_asks_for_attachment(trimmed)) return std::unexpected(refused());
  return std::string(trimmed);
}

}  // namespace service
