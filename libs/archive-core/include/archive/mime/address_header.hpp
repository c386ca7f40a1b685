// address_header.hpp - From, To, Cc and Bcc lines from display names and addresses.
//
// Each entry becomes the tokens of one mailbox: a bare address, a display name followed by
// "<address>", or, when there is no usable address, the display name written as an empty
// group ("Sales:;") so that the name survives without inventing an address; after an encoded
// word the group's end is a word of its own ("=?UTF-8?B?...?= :;"). Entries with neither are
// left out. Display names are written as atoms, as one quoted string, or as
// RFC 2047 words when they hold non-ASCII or control characters.
//
//   std::vector<archive::AddressEntry> to{{"John Smith", "john@example.com"}, {"Sales", {}}};
//   auto header = archive::write_address_header("To", to);
//   // header.line: "To: John Smith <john@example.com>, Sales:;\r\n"; header.group_count: 1
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

/// One entry of an address header.
struct AddressEntry {
  std::optional<std::string> display_name;
  std::optional<std::string> address;
};

/// The word list of one mailbox.
struct MailboxTokens {
  std::vector<std::string> tokens;  // empty when the entry is left out
  bool address_written = false;     // false for a display-name group and for a left-out entry
};

/// A whole address header.
struct AddressHeader {
  std::string line;             // folded, ending with CR LF
  std::size_t group_count = 0;  // entries written as display-name groups, without an address
};

/// The header line for `entries` in order, commas between the mailboxes that remain.
[[nodiscard]] AddressHeader write_address_header(std::string_view name, std::span<const AddressEntry> entries);

/// The tokens of one mailbox. The display name is trimmed of white space first; an address
/// that `is_plausible_address` rejects counts as none.
[[nodiscard]] MailboxTokens mailbox_tokens(const std::optional<std::string>& display_name,
                                           const std::optional<std::string>& address);

/// The display name as a word list: its atoms, one quoted string, or encoded words. A piece
/// that begins with "=?" makes it a quoted string, in which every "=?" is written "\=?", so that
/// no reader decodes it; a name too long to stand as one word is written as encoded words.
[[nodiscard]] std::vector<std::string> format_display_name(std::string_view name);

/// Whether the text can stand as an address: it has an "@" that is neither first nor last
/// (the last one counts), and no white space, control character, ill-formed UTF-8 or any of
/// the characters " ( ) , ; < > [ \ ], and in angle brackets no longer than kMaxPlainWord.
[[nodiscard]] bool is_plausible_address(std::string_view address);

}  // namespace archive
