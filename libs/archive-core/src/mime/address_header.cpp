// address_header.cpp - mailboxes, groups and display-name phrases.
#include "archive/mime/address_header.hpp"

#include <algorithm>

#include "archive/mime/encoded_words.hpp"
#include "archive/mime/header_folding.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive {
namespace {

bool is_atom_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kOthers = "!#$%&'*+-/=?^_`{|}~";
  return kOthers.find(c) != std::string_view::npos;
}

std::vector<std::string> split_at_spaces(std::string_view text) {
  std::vector<std::string> pieces;
  // One more than the pieces: a display name's words are mostly followed by the address.
  pieces.reserve(static_cast<std::size_t>(std::ranges::count(text, ' ')) + 2);
  for (std::size_t pos = 0;;) {
    const std::size_t space = text.find(' ', pos);
    if (space == std::string_view::npos) {
      pieces.emplace_back(text.substr(pos));
      return pieces;
    }
    pieces.emplace_back(text.substr(pos, space - pos));
    pos = space + 1;
  }
}

// Some readers decode "=?...?=" even inside a quoted string; as a quoted pair its "=" is read
// as a plain "=" by every reader, so the name reads back as stored.
std::string quoted(std::string_view name) {
  std::string text = "\"";
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    if (c == '"' || c == '\\' || name.substr(at).starts_with("=?")) text.push_back('\\');
    text.push_back(c);
  }
  text.push_back('"');
  return text;
}

bool is_plain_word(std::string_view piece) {
  return piece.size() <= kMaxPlainWord && !piece.starts_with("=?") && std::ranges::all_of(piece, is_atom_char);
}

}  // namespace

std::vector<std::string> format_display_name(std::string_view name) {
  if (needs_encoded_words(name)) return encode_rfc2047(name);
  if (!name.empty()) {
    std::vector<std::string> pieces = split_at_spaces(name);
    // A piece that begins like an encoded word would be decoded by readers: it is quoted.
    if (std::ranges::all_of(pieces, is_plain_word)) return pieces;
  }
  std::string token = quoted(name);
  if (token.size() > kMaxPlainWord) return encode_rfc2047(name);
  return {std::move(token)};
}

bool is_plausible_address(std::string_view address) {
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
  if (address.size() + 2 > kMaxPlainWord) return false;  // "<address>" must fit a header line
  constexpr std::string_view kNotInAddresses = "\"(),;<>[\\]";
  for (std::size_t pos = 0; pos < address.size();) {
    const auto byte = static_cast<unsigned char>(address[pos]);
    if (byte < 0x80) {
      // ASCII, most addresses whole: no white space or control character, none of the above.
      if (byte <= 0x20 || byte == 0x7F || kNotInAddresses.find(static_cast<char>(byte)) != std::string_view::npos) {
        return false;
      }
      ++pos;
      continue;
    }
    const text::utf8::Unit unit = text::utf8::decode_at(address, pos);
    const char32_t c = unit.code_point;
    if (!unit.valid || text::is_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c < 0x80 && kNotInAddresses.find(static_cast<char>(c)) != std::string_view::npos) return false;
    pos += unit.length;
  }
  return true;
}

MailboxTokens mailbox_tokens(const std::optional<std::string>& display_name,
                             const std::optional<std::string>& address) {
  std::optional<std::string_view> name;
  if (display_name) {
    const std::string_view trimmed = text::trim_white_space(*display_name);
    if (!trimmed.empty()) name = trimmed;
  }
  const bool usable_address = address && is_plausible_address(*address);

  if (!usable_address) {
    if (!name) return {};
    MailboxTokens group{format_display_name(*name), false};
    // An encoded word must end at white space, so the group's end is a word of its own there.
    if (needs_encoded_words(*name)) {
      group.tokens.emplace_back(":;");
    } else {
      group.tokens.back().append(":;");
    }
    return group;
  }
  if (!name || *name == *address) return {{*address}, true};
  MailboxTokens mailbox{format_display_name(*name), true};
  std::string& bracketed = mailbox.tokens.emplace_back();
  bracketed.reserve(address->size() + 2);
  bracketed.push_back('<');
  bracketed.append(*address);
  bracketed.push_back('>');
  return mailbox;
}

AddressHeader write_address_header(std::string_view name, std::span<const AddressEntry> entries) {
  std::vector<std::string> words;
  words.reserve(entries.size() * 3);  // most entries: two words of a name and the address
  std::size_t group_count = 0;
  std::size_t last_mailbox_end = 0;  // index one past the last token of the last kept mailbox
  for (const AddressEntry& entry : entries) {
    MailboxTokens mailbox = mailbox_tokens(entry.display_name, entry.address);
    if (mailbox.tokens.empty()) continue;
    if (!mailbox.address_written) ++group_count;
    if (!words.empty()) words[last_mailbox_end - 1].push_back(',');
    std::ranges::move(mailbox.tokens, std::back_inserter(words));
    last_mailbox_end = words.size();
  }
  return {fold_header_words(name, words), group_count};
}

}  // namespace archive
