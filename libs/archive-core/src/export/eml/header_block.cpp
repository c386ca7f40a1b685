// header_block.cpp - item notices, generated headers and the MIME version line.
#include "export/eml/header_block.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "archive/mime/address_header.hpp"
#include "archive/mime/display_names.hpp"
#include "archive/mime/header_folding.hpp"
#include "archive/mime/item_time.hpp"
#include "export/eml/transport_headers.hpp"
#include "text/ascii_case.hpp"

namespace archive::eml_detail {
namespace {

using RecipientKind = RecipientType::Kind;

bool is_mail_kind(ItemKind kind) noexcept {
  return kind == ItemKind::Email || kind == ItemKind::Meeting || kind == ItemKind::Report;
}

void add_item_notices(const MessageRecord& item, EmlReport& report) {
  if (!is_mail_kind(item.kind)) {
    report.notices.push_back(item.message_class ? non_mail_item_notice(*item.message_class)
                                                : non_mail_item_notice(std::nullopt));
  }
  for (const std::string& warning : item.warnings) report.notices.push_back(read_warning_notice(warning));
}

// Appends the address header and counts the entries it wrote as display-name groups.
void append_address_header(std::string_view name, const std::vector<AddressEntry>& entries, std::string& block,
                           std::size_t& group_count) {
  AddressHeader header = write_address_header(name, entries);
  block.append(header.line);
  group_count += header.group_count;
}

void append_sender(const MessageRecord& item, const KeptNames& kept, std::string& block, EmlReport& report,
                   std::size_t& group_count) {
  if (kept.contains("from")) return;
  const std::optional<Address>& party = item.sender ? item.sender : item.sent_representing;
  if (!party) {
    report.notices.push_back(no_sender_notice());
    return;
  }
  append_address_header("From", {AddressEntry{party->name, party->address}}, block, group_count);
}

struct RecipientHeader {
  RecipientKind kind;
  std::string_view name;
  std::string_view lower_name;
};

constexpr std::array<RecipientHeader, 3> kRecipientHeaders = {{
    {RecipientKind::To, "To", "to"},
    {RecipientKind::Cc, "Cc", "cc"},
    {RecipientKind::Bcc, "Bcc", "bcc"},
}};

void append_recipients(const MessageRecord& item, const KeptNames& kept, std::string& block, EmlReport& report,
                       std::size_t& group_count) {
  const bool to_or_cc_kept = kept.contains("to") || kept.contains("cc");
  for (const RecipientHeader& header : kRecipientHeaders) {
    if ((header.kind != RecipientKind::Bcc && to_or_cc_kept) || kept.contains(header.lower_name)) continue;
    std::vector<AddressEntry> entries;
    for (const Recipient& recipient : item.recipients) {
      if (recipient.recipient_type.kind == header.kind) {
        entries.push_back({recipient.mailbox.name, recipient.mailbox.address});
      }
    }
    if (!entries.empty()) append_address_header(header.name, entries, block, group_count);
  }

  const auto others = static_cast<std::uint64_t>(
      std::count_if(item.recipients.begin(), item.recipients.end(),
                    [](const Recipient& recipient) { return recipient.recipient_type.kind == RecipientKind::Other; }));
  if (others > 0) report.notices.push_back(recipient_type_unknown_notice(others));

  if (!item.recipients.empty() || to_or_cc_kept || !item.display_to) return;
  const std::vector<AddressEntry> entries = split_display_names(*item.display_to);
  if (entries.empty()) return;
  append_address_header("To", entries, block, group_count);
  report.notes.emplace_back("recipient table absent; To written from display names only");
}

// An identifier may be written only as the plain ASCII line it claims to be: 8-bit text, a
// line feed or any control that a reader might take for a line end keeps it out.
bool is_writable_id(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char byte) {
    const auto value_byte = static_cast<unsigned char>(byte);
    return value_byte >= 0x80 || is_header_control(value_byte);
  });
}

// The identifiers of a value, split at white space, so that a long list folds between them.
std::vector<std::string> identifier_words(std::string_view value) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t end = std::min(value.find_first_of(" \t", at), value.size());
    if (end > at) words.emplace_back(value.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

void append_identifiers(const MessageRecord& item, const KeptNames& kept, std::string& block, EmlReport& report) {
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 3> identifiers = {{
      {"Message-ID", &item.internet_message_id},
      {"In-Reply-To", &item.in_reply_to},
      {"References", &item.references},
  }};
  for (const auto& [name, value] : identifiers) {
    std::string lower(name);
    text::lower_ascii_in_place(lower);
    if (kept.contains(lower) || !*value) continue;
    if (!is_writable_id(**value)) {
      report.notices.push_back(bad_id_header_notice(name, **value));
      continue;
    }
    const std::vector<std::string> words = identifier_words(**value);
    if (std::any_of(words.begin(), words.end(), [](const std::string& word) { return word.size() > kMaxPlainWord; })) {
      report.notes.push_back(fmt::format("{} value holds an identifier longer than {} characters and was not written",
                                         name, kMaxPlainWord));
      continue;
    }
    block.append(fold_header_words(name, words));
  }
}

}  // namespace

std::string build_header_block(const MessageRecord& item, EmlReport& report) {
  add_item_notices(item, report);

  std::string block;
  // Room for the headers of most messages, so that the block is not regrown header by header.
  constexpr std::size_t kUsualHeaderBytes = 1024;
  block.reserve(kUsualHeaderBytes + (item.transport_headers ? item.transport_headers->size() : 0));
  KeptNames kept;
  if (item.transport_headers) kept = carry_transport_headers(*item.transport_headers, block, report);

  std::size_t group_count = 0;
  append_sender(item, kept, block, report, group_count);
  append_recipients(item, kept, block, report, group_count);
  if (group_count > 0) {
    report.notes.push_back(
        fmt::format("{} address(es) without an SMTP address written as display-name groups", group_count));
  }

  if (!kept.contains("subject") && item.subject) block.append(write_folded_header("Subject", *item.subject));

  if (!kept.contains("date")) {
    const std::optional<std::uint64_t>& time = item.submit_time ? item.submit_time : item.delivery_time;
    if (time) {
      block.append("Date: ").append(format_rfc5322_date(static_cast<std::int64_t>(*time))).append("\r\n");
    } else {
      report.notices.push_back(no_date_notice());
    }
  }

  append_identifiers(item, kept, block, report);
  block.append("MIME-Version: 1.0\r\n");
  return block;
}

}  // namespace archive::eml_detail
