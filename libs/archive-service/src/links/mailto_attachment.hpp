// mailto_attachment.hpp - the header fields of a mailto: link that ask for a local file.
//
// Some mail clients attach the file that an "attach" or "attachment" field of a mailto: link
// names, so a link in a message could have a reply carry one of the user's files. The display
// sanitiser takes such fields out of the links it keeps, and the external link check refuses a
// link that still holds one.
//
//   service::without_mailto_attachments("mailto:a@b.c?subject=Hi&attach=/etc/passwd");
//   // "mailto:a@b.c?subject=Hi"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service {

/// service::mailto_asks_for_attachment
///
/// True when `link`, trimmed of Unicode white space, begins with "mailto:" (ASCII case ignored)
/// and one of the "&"-separated fields after its first "?" is named "attach" or "attachment".
/// A field's name is what precedes its first "=", read as a mail client could read it: tabs
/// and line breaks removed, percent escapes decoded, spaces at its ends trimmed, ASCII case
/// ignored.
[[nodiscard]] bool mailto_asks_for_attachment(std::string_view link);

/// service::without_mailto_attachments
///
/// `link` without the fields that `mailto_asks_for_attachment` looks for, every other byte kept;
/// the "?" goes too when no field is left. Nothing when `link` holds no such field.
[[nodiscard]] std::optional<std::string> without_mailto_attachments(std::string_view link);

}  // namespace service
