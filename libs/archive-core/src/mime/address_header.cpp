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
  constexpr std::string_view OTHERS = "!#$%&'*+-/=?^_`{|}~";
  return OTHERS.find(c) != std::string_view::npos;
}

bool needs_encoded_words(std::string_view name) {
  return std::ranges::any_of(name, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte < 0x20 && byte != 0x09) || byte == 0x7F;
  });
}

std::vector<std::string> split_at_spaces(std::string_view text) {
  std::vector<std::string> pieces;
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

std::string quoted(std::string_view name) {
  std::string text = "\"";
  for (const char c : name) {
    if (c == '"' || c == '\\') text.push_back('\\');
    text.push_back(c);
  }
  text.push_back('"');
  return text;
}

}  // namespace

std::vector<std::string> format_display_name(std::string_view name) {
  if (needs_encoded_words(name)) return encode_rfc2047(name);
  if (!name.empty()) {
    std::vector<std::string> pieces = split_at_spaces(name);
    const bool all_atoms = std::ranges::all_of(pieces, [](const std::string& piece) {
      return std::ranges::all_of(piece, is_atom_char);
    });
    if (all_atoms) return pieces;
  }
  return {quoted(name)};
}

bool is_plausible_address(std::string_view address) {
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
  constexpr std::string_view NOT_IN_ADDRESSES = "\"(),;<>[\\]";
  for (std::size_t pos = 0; pos < address.size();) {
    const text::utf8::Unit unit = text::utf8::decode_at(address, pos);
    const char32_t c = unit.code_point;
    if (!unit.valid || text::is_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c < 0x80 && NOT_IN_ADDRESSES.find(static_cast<char>(c)) != std::string_view::npos) return false;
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
  mailbox.tokens.push_back("<" + *address + ">");
  return mailbox;
}

AddressHeader write_address_header(std::string_view name, std::span<const AddressEntry> entries) {
  std::vector<std::string> words;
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
