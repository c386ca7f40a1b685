// view_parts.cpp - parties, recipients, times and kind details of the item view.
#include "view/view_parts.hpp"

#include "archive/mime/item_time.hpp"
#include "text/lower_case.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

// Maps a stored record to the view's types without going back to the archive. Parties are compared
// through this helper, so case and surrounding white space do not make one person look like two.
// Recipients come from the typed rows or, when there are none, from the display texts by way of
// split_display. Times pass through view_time, which view_details uses for appointments and tasks
// as well. The functions share no state and can be called in any order.
std::string comparable(const std::string& value) { return text::full_lower_case(text::trim_white_space(value)); }

MailAddress mail_address(const archive::Address& address) { return MailAddress{address.name, address.address}; }

// Appends one entry with a name and no address for each piece that is not blank: "Ann; ;Bob;"
// gives Ann and Bob.
void split_display(const std::optional<std::string>& display, std::vector<MailAddress>& out) {
  if (!display) return;
  std::string_view rest = *display;
  while (true) {
    const auto semicolon = rest.find(';');
    const std::string_view piece = text::trim_white_space(rest.substr(0, semicolon));
    if (!piece.empty()) out.push_back(MailAddress{std::string(piece), std::nullopt});
    // The last piece must leave the loop here: npos + 1 wraps to 0, so remove_prefix would take
    // nothing away and the loop would not end.
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
}

}  // namespace

// Two addresses decide the matter even when the names differ. A party with only a name and one
// with only an address cannot be compared, and the last line makes them different.
bool same_party(const archive::Address& a, const archive::Address& b) {
  if (a.address && b.address) return comparable(*a.address) == comparable(*b.address);
  if (a.name && b.name) return comparable(*a.name) == comparable(*b.name);
  return !a.name && !b.name;
}

std::optional<MailAddress> view_from(const archive::MessageRecord& record) {
  if (record.sender) return mail_address(*record.sender);
  if (record.sent_representing) return mail_address(*record.sent_representing);
  return std::nullopt;
}

std::optional<MailAddress> view_on_behalf_of(const archive::MessageRecord& record) {
  // Needs both parties: with no sender, view_from already shows the sent-representing party as the
  // sender.
  if (record.sender && record.sent_representing && !same_party(*record.sender, *record.sent_representing)) {
    return mail_address(*record.sent_representing);
  }
  return std::nullopt;
}

ViewRecipients view_recipients(const archive::MessageRecord& record) {
  ViewRecipients recipients;
  // A single row of any type, even Other, rules out the display texts, so all three lists can be
  // empty although `display_to` holds names.
  if (record.recipients.empty()) {
    split_display(record.display_to, recipients.to);
    split_display(record.display_cc, recipients.cc);
    split_display(record.display_bcc, recipients.bcc);
    return recipients;
  }
  using Kind = archive::RecipientType::Kind;
  for (const auto& recipient : record.recipients) {
    switch (recipient.recipient_type.kind) {
      case Kind::To:
        recipients.to.push_back(mail_address(recipient.mailbox));
        break;
      case Kind::Cc:
        recipients.cc.push_back(mail_address(recipient.mailbox));
        break;
      case Kind::Bcc:
        recipients.bcc.push_back(mail_address(recipient.mailbox));
        break;
      case Kind::Other:
        break;
    }
  }
  return recipients;
}

std::optional<std::string> view_time(const std::optional<std::uint64_t>& filetime) {
  // Zero counts as no time, not as the start of the FILETIME count in 1601.
  if (!filetime || *filetime == 0) return std::nullopt;
  return archive::format_iso_utc(static_cast<std::int64_t>(*filetime));
}

ItemDetails view_details(const archive::KindDetails& details) {
  return std::visit(
      [](const auto& stored) -> ItemDetails {
        using Stored = std::decay_t<decltype(stored)>;
        if constexpr (std::is_same_v<Stored, archive::details::Appointment>) {
          return AppointmentDetails{view_time(stored.start), view_time(stored.end), stored.location, stored.all_day,
                                    stored.recurring};
        } else if constexpr (std::is_same_v<Stored, archive::details::Task>) {
          return TaskDetails{view_time(stored.start), view_time(stored.due), stored.complete, stored.percent_complete};
        } else if constexpr (std::is_same_v<Stored, archive::details::DistributionList>) {
          return DistributionListDetails{stored.member_names};
        } else {
          // This branch takes whatever the three tests above did not, so a new alternative of
          // KindDetails lands here and compiles only if it has the fields of a contact.
          ContactDetails contact{stored.display_name, stored.company, stored.job_title, stored.emails, {}};
          for (const auto& phone : stored.phones) contact.phones.push_back({phone.label, phone.number});
          return contact;
        }
      },
      details);
}

}  // namespace service
