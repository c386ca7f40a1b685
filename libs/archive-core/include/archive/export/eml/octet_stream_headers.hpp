// octet_stream_headers.hpp - header lines for an attachment written as opaque bytes.
//
// Used for message/* and multipart/* attachments that cannot stand as they are: they go out
// as application/octet-stream attachments instead.
//
//   archive::octet_stream_headers("mail.eml", "mail.eml");
//   // "Content-Type: application/octet-stream; name=\"mail.eml\"\r\n"
//   // "Content-Disposition: attachment; filename=\"mail.eml\"\r\n"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace archive {

/// The Content-Type line (with a "name" parameter when `name` is present) followed by the
/// Content-Disposition line (with a "filename" parameter when `filename` is present).
[[nodiscard]] std::string octet_stream_headers(std::optional<std::string_view> name,
                                               std::optional<std::string_view> filename);

}  // namespace archive
