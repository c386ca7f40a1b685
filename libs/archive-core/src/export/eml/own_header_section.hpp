// own_header_section.hpp - multipart attachment data that carries its own MIME header section.
//
// A multipart body is readable only with its boundary, and only the data's own Content-Type
// can say what that is (S/MIME-signed items keep their whole signed entity this way). When the
// data begins with such a header section, it is the whole part: its headers take the place of
// the ones the builder would write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace archive::eml_detail {

/// The data's own header section and where its body starts.
struct OwnHeaderSection {
  std::string headers;         // the stored lines, each ending CR LF, without Content-Transfer-Encoding
  std::size_t body_start = 0;  // the offset just past the empty line that ends the section
};

/// The header section at the start of `bytes` (whose line ends are all CR LF), when every line
/// before the first empty one is a header or a continuation and the first Content-Type is a
/// multipart type with a non-empty boundary parameter; none otherwise. A stored
/// Content-Transfer-Encoding is left out: the writer states the one it writes.
[[nodiscard]] std::optional<OwnHeaderSection> own_multipart_header_section(std::span<const std::uint8_t> bytes);

/// The value of the "boundary" parameter of a Content-Type value (quoted or a token, the name
/// in any letter case); none when it is absent or empty.
[[nodiscard]] std::optional<std::string> boundary_parameter(std::string_view content_type);

}  // namespace archive::eml_detail
