// mbox_separator.cpp - sender token, asctime date and the separator line.
#include "archive/export/mbox_separator.hpp"

#include <fmt/core.h>

#include "archive/mime/item_time.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive {

namespace {

// Invalid bytes are judged as U+FFFD, which is no white space; a line feed or a space in the
// sender would break the separator line apart and always falls back to MAILER-DAEMON.
bool holds_white_space(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const text::utf8::Unit decoded = text::utf8::decode_at(text, offset);
    if (text::is_white_space(decoded.code_point)) return true;
    offset += decoded.length;
  }
  return false;
}

}  // namespace

std::string mbox_separator_line(std::optional<std::string_view> sender, std::optional<std::int64_t> time) {
  const bool usable = sender && !sender->empty() && !holds_white_space(*sender);
  const std::string_view token = usable ? *sender : std::string_view("MAILER-DAEMON");
  return fmt::format("From {} {}\n", token, format_asctime(time.value_or(kUnixEpochFiletime)));
}

std::expected<MboxLineWriter, WriteError> write_mbox_separator(ByteSink& mbox_file,
                                                               std::optional<std::string_view> sender,
                                                               std::optional<std::int64_t> time) {
  if (auto written = mbox_file.write_all(mbox_separator_line(sender, time)); !written) {
    return std::unexpected(written.error());
  }
  return MboxLineWriter(mbox_file);
}

}  // namespace archive
