// mbox_separator.hpp - the "From " line that opens each message of an mbox file.
//
//   auto lines = archive::write_mbox_separator(mbox_file, sender_address, item_time);
//   if (!lines) return fail(lines.error());
//   // write the message into *lines, then std::move(*lines).finish()
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "archive/export/mbox_line_writer.hpp"
#include "archive/io/byte_sink.hpp"

namespace archive {

/// The FILETIME of 1970-01-01 00:00:00 UTC, the separator date of a message without a time.
inline constexpr std::int64_t kUnixEpochFiletime = 116444736000000000;

/// archive::mbox_separator_line
///
/// "From {sender} {asctime}\n". The sender token is `sender` when it is present, non-empty
/// and holds no Unicode white space (which would split the line's fields), else
/// "MAILER-DAEMON"; the date is `format_asctime` of `time`, or of the Unix epoch without one.
[[nodiscard]] std::string mbox_separator_line(std::optional<std::string_view> sender, std::optional<std::int64_t> time);

/// archive::write_mbox_separator
///
/// Writes `mbox_separator_line` into the mbox file's writer and returns the line writer that
/// takes the message itself, over the same writer; or the writer's error.
[[nodiscard]] std::expected<MboxLineWriter, WriteError> write_mbox_separator(ByteSink& mbox_file,
                                                                             std::optional<std::string_view> sender,
                                                                             std::optional<std::int64_t> time);

}  // namespace archive
