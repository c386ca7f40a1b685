// message_values.cpp - the small value rules of the message record: addresses, recipient
// types, attach methods, attachment names and contact-group members.
#include <algorithm>

#include "address_rule.hpp"
#include "pff/byte_cursor.hpp"
#include "read_message.hpp"
#include "text/ascii_case.hpp"
#include "text/code_pages.hpp"
#include "text/utf8.hpp"

namespace archive {
namespace {

// Turns raw stored values into the fields of a message record: addresses, recipient types, attach
// methods, attachment names and group members. Values that are not recognised are kept under an
// Other kind or reported as absent rather than raised as errors. The group member path runs from
// one_off_member_names, which slices the blob, through one_off_display_name to strict_utf16 or the
// 8-bit decoder.
bool is_smtp_type(const std::optional<std::string>& type) {
  return type && text::equals_ascii_case_insensitive(*type, "SMTP");
}

constexpr std::uint8_t kOneOffProviderUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                                 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};

/// Strict UTF-16 to UTF-8: an unpaired surrogate makes the whole text invalid.
std::optional<std::string> strict_utf16(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Whole units only: an odd last byte is ignored.
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = pff::read_le_unchecked<std::uint16_t>(bytes, 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units) return std::nullopt;
      const std::uint32_t low = pff::read_le_unchecked<std::uint16_t>(bytes, 2 * (i + 1));
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i then
      // skips the low half, which would otherwise be rejected as unpaired.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    text::utf8::append(out, static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

// The smtp value wins unexamined. Otherwise email counts only if its type is SMTP in any letter
// case, or if it contains '@', whatever its type.
std::optional<std::string> usable_address(const std::optional<std::string>& smtp,
                                          const std::optional<std::string>& email,
                                          const std::optional<std::string>& type) {
  if (smtp) return smtp;
  if (email && (is_smtp_type(type) || email->find('@') != std::string::npos)) return email;
  return std::nullopt;
}

RecipientType RecipientType::from_stored(std::int64_t stored) noexcept {
  switch (stored) {
    case 1:
      return {Kind::To, stored};
    case 2:
      return {Kind::Cc, stored};
    case 3:
      return {Kind::Bcc, stored};
    default:
      return {Kind::Other, stored};
  }
}

AttachMethod AttachMethod::from_stored(std::optional<std::int64_t> stored) noexcept {
  // The value 0 here is a filler; only the Absent kind tells it apart from a stored 0, which gives
  // MethodNone.
  if (!stored) return {Kind::Absent, 0};
  // Indexed by the stored value, so the order of entries matters and their number must agree with
  // the bound of 8 below.
  constexpr Kind kByValue[] = {
      Kind::MethodNone,      Kind::ByValue,         Kind::ByReference, Kind::ByReferenceResolve,
      Kind::ByReferenceOnly, Kind::EmbeddedMessage, Kind::Storage,     Kind::ByWebReference};
  if (*stored >= 0 && *stored < 8) return {kByValue[*stored], *stored};
  return {Kind::Other, *stored};
}

std::optional<std::string> Attachment::display_name() const {
  // Each test is for presence, not content, so an empty long filename still wins over the later
  // choices.
  if (long_filename) return long_filename;
  if (display_name_property) return display_name_property;
  return filename;
}

std::vector<Recipient> read_recipients(const std::vector<pff::RecipientRow>& rows) {
  std::vector<Recipient> recipients;
  recipients.reserve(rows.size());
  for (const auto& row : rows) {
    Recipient r;
    r.recipient_type = RecipientType::from_stored(row.recipient_type);
    r.mailbox.name = row.display_name;
    r.mailbox.address_type = row.address_type;
    r.mailbox.email_address = row.email_address;
    // A row without a usable address still yields a recipient, with address empty and the raw
    // email_address kept beside it.
    r.mailbox.address = usable_address(row.smtp_address, row.email_address, row.address_type);
    recipients.push_back(std::move(r));
  }
  return recipients;
}

std::optional<std::string> one_off_display_name(std::span<const std::uint8_t> entry) {
  // The size test comes first because it covers the provider bytes at 4 to 19 and the flag byte at
  // 23. An entry of exactly 24 bytes passes but has no text, so it ends as nullopt.
  if (entry.size() < 24 || !std::equal(entry.begin() + 4, entry.begin() + 20, std::begin(kOneOffProviderUid))) {
    return std::nullopt;
  }
  const bool unicode = (entry[23] & 0x80) != 0;
  const auto text = entry.subspan(24);
  std::optional<std::string> name;
  if (unicode) {
    const auto units = text.first(text.size() / 2 * 2);
    // Moves two bytes at a time and stops only at a unit whose bytes are both zero, so the zero
    // half of 'A' (41 00) does not end the name. Without a terminator the whole text is used.
    std::size_t end = 0;
    while (end + 1 < units.size() && (units[end] != 0 || units[end + 1] != 0)) end += 2;
    name = strict_utf16(units.first(end));
  } else {
    const auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
    name = text::decode_8bit_string(text.first(static_cast<std::size_t>(zero - text.begin())), 1252).text;
  }
  if (!name || name->empty()) return std::nullopt;
  return name;
}

std::vector<std::string> one_off_member_names(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> names;
  const std::size_t length = bytes.size();
  if (length < 4) return names;
  const std::uint64_t count = pff::read_le_unchecked<std::uint32_t>(bytes, 0);
  // The sum is done in 64 bits, so a huge count cannot wrap round and pass. A count of 2 needs at
  // least 12 bytes.
  if (count == 0 || 4 + 4 * count > length) return names;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Offsets count from the start of bytes, and an entry runs to the next offset or, for the last
    // one, to the end. With offsets 12 and 60 in 100 bytes, the entries are 12 to 60 and 60 to
    // 100.
    const std::uint64_t start = pff::read_le_unchecked<std::uint32_t>(bytes, static_cast<std::size_t>(4 + 4 * i));
    const std::uint64_t end =
        i + 1 < count ? pff::read_le_unchecked<std::uint32_t>(bytes, static_cast<std::size_t>(4 + 4 * (i + 1)))
                      : length;
    // A bad range loses only this member; the ones after it are still tried.
    if (start > end || end > length) continue;
    if (auto name = one_off_display_name(
            bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)))) {
      names.push_back(std::move(*name));
    }
  }
  return names;
}

}  // namespace archive
