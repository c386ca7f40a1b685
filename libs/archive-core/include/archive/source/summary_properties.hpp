// summary_properties.hpp - the few properties an item's summary row is read from, named for the
// layers above the model, and the strip of the subject's leading marker.
//
// The reader's own tag list stays behind the model; these are the same ids (checked where the
// model is built), so that a listing can read a `PropertySource` without the reader's headers.
//
//   const auto subject = row.text(archive::summary_tag::PR_SUBJECT);
//   const std::string_view shown = archive::strip_subject_prefix(subject.value_or(""));
#pragma once

#include <cstdint>
#include <string_view>

namespace archive {

namespace summary_tag {
inline constexpr std::uint16_t PR_MESSAGE_CLASS = 0x001A;
inline constexpr std::uint16_t PR_SUBJECT = 0x0037;
inline constexpr std::uint16_t PR_CLIENT_SUBMIT_TIME = 0x0039;
inline constexpr std::uint16_t PR_SENT_REPRESENTING_NAME = 0x0042;
inline constexpr std::uint16_t PR_SENT_REPRESENTING_EMAIL_ADDRESS = 0x0065;
inline constexpr std::uint16_t PR_SENDER_NAME = 0x0C1A;
inline constexpr std::uint16_t PR_SENDER_EMAIL_ADDRESS = 0x0C1F;
inline constexpr std::uint16_t PR_MESSAGE_DELIVERY_TIME = 0x0E06;
inline constexpr std::uint16_t PR_MESSAGE_FLAGS = 0x0E07;
inline constexpr std::uint16_t PR_MESSAGE_SIZE = 0x0E08;
}  // namespace summary_tag

/// The bit of PR_MESSAGE_FLAGS that says the message has attachments.
inline constexpr std::int64_t MSGFLAG_HASATTACH = 0x10;

/// The subject without its leading marker: U+0001 and the one character after it are dropped;
/// any other text is returned as it is. Pure.
[[nodiscard]] std::string_view strip_subject_prefix(std::string_view subject) noexcept;

}  // namespace archive
