// view_parts.hpp - the parts of the item view drawn straight from the record: parties,
// recipients by type, times and kind details.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/source/message_record.hpp"
#include "service/view/message_view.hpp"

namespace service {

/// Whether two parties are the same: equal addresses (trimmed, lower-cased) when both have one;
/// otherwise equal names (trimmed, lower-cased) or both nameless.
[[nodiscard]] bool same_party(const archive::Address& a, const archive::Address& b);

/// The sender, else the sent-representing party.
[[nodiscard]] std::optional<MailAddress> view_from(const archive::MessageRecord& record);
/// The sent-representing party, when the record also has a sender who is another party.
[[nodiscard]] std::optional<MailAddress> view_on_behalf_of(const archive::MessageRecord& record);

struct ViewRecipients {
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::vector<MailAddress> bcc;
};

/// Recipients by type; from the display texts (split at ";") only when the record has no
/// recipient rows at all.
[[nodiscard]] ViewRecipients view_recipients(const archive::MessageRecord& record);

/// A stored time in the view's UTC text form; absent when missing or zero.
[[nodiscard]] std::optional<std::string> view_time(const std::optional<std::uint64_t>& filetime);

[[nodiscard]] ItemDetails view_details(const archive::KindDetails& details);

}  // namespace service
