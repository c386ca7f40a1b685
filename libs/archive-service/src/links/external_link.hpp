// external_link.hpp - the check a link from a displayed message passes before the shell hands
// it to the system's default handler.
//
// Only web and e-mail links are opened, and only as plain, bounded text: no control
// characters, no spaces of any kind inside, at most `kMaxExternalLinkBytes`, and no mailto:
// field that names a file to attach. The check touches no archive and no file and keeps no state.
//
//   auto link = service::check_external_link(argument);
//   if (!link) return std::unexpected(link.error());
//   open_with_default_handler(*link);
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "service/errors/api_error.hpp"

namespace service {

/// The longest link (UTF-8 bytes, after trimming) that is opened.
inline constexpr std::size_t kMaxExternalLinkBytes = 8192;

/// service::check_external_link
///
/// `link` without the Unicode white space at its ends, letter case unchanged, when it starts
/// with "https://", "http://" or "mailto:" (ASCII case ignored), is at most
/// `kMaxExternalLinkBytes` long and holds only well-formed UTF-8 characters that are neither
/// controls nor white space, and, for a mailto: link, names no file to attach
/// (`mailto_asks_for_attachment`). Otherwise `DESTINATION_INVALID` ("Link not opened"), one error
/// for every refusal.
[[nodiscard]] std::expected<std::string, ApiError> check_external_link(std::string_view link);

}  // namespace service
