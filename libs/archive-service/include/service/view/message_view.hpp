// message_view.hpp - one item as the reading pane shows it: parties and dates as text, the kind
// as a label, display-ready bodies, every attachment described, kind details and warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archive/source/item_kind.hpp"
#include "service/body/message_body.hpp"

namespace service {

/// Wire keys: name, address.
struct MailAddress {
  std::optional<std::string> name;
  std::optional<std::string> address;
  friend bool operator==(const MailAddress&, const MailAddress&) = default;
};

enum class AttachmentKind { File, InlineImage, EmbeddedMessage, UnsupportedObject, Link, Missing, Unreadable };

/// "file", "inline-image", "embedded-message", "unsupported-object", "link", "missing", "unreadable".
[[nodiscard]] std::string_view attachment_kind_text(AttachmentKind kind) noexcept;

/// Wire keys in order: index, kind, name, suggestedFileName, sizeBytes, contentType, contentId,
/// inline, canSave, canOpen, note.
struct AttachmentInfo {
  std::uint64_t index = 0;
  AttachmentKind kind = AttachmentKind::File;
  std::optional<std::string> name;
  std::string suggested_file_name;
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::string> content_type;
  std::optional<std::string> content_id;
  bool is_inline = false;
  bool can_save = false;
  bool can_open = false;
  std::optional<std::string> note;
  friend bool operator==(const AttachmentInfo&, const AttachmentInfo&) = default;
};

/// Wire keys: start, end, location, allDay, recurring.
struct AppointmentDetails {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> location;
  /// Absent when the item does not store the flag.
  std::optional<bool> all_day;
  std::optional<bool> recurring;
  friend bool operator==(const AppointmentDetails&, const AppointmentDetails&) = default;
};

/// Wire keys: start, due, complete, percentComplete.
struct TaskDetails {
  std::optional<std::string> start;
  std::optional<std::string> due;
  std::optional<bool> complete;
  std::optional<double> percent_complete;
  friend bool operator==(const TaskDetails&, const TaskDetails&) = default;
};

/// Wire key: memberNames.
struct DistributionListDetails {
  std::vector<std::string> member_names;
  friend bool operator==(const DistributionListDetails&, const DistributionListDetails&) = default;
};

/// Wire keys: label, number.
struct ContactPhoneView {
  std::string label;
  std::string number;
  friend bool operator==(const ContactPhoneView&, const ContactPhoneView&) = default;
};

/// Wire keys: displayName, company, jobTitle, emails, phones.
struct ContactDetails {
  std::optional<std::string> display_name;
  std::optional<std::string> company;
  std::optional<std::string> job_title;
  std::vector<std::string> emails;
  std::vector<ContactPhoneView> phones;
  friend bool operator==(const ContactDetails&, const ContactDetails&) = default;
};

using ItemDetails = std::variant<AppointmentDetails, TaskDetails, DistributionListDetails, ContactDetails>;

/// Wire keys in order: id, embeddedPath, kind, kindLabel, messageClass, folderPath, subject,
/// from, onBehalfOf, to, cc, bcc, sentAt, receivedAt, bodies, defaultBody, attachments,
/// details, warnings.
struct MessageView {
  std::string id;
  std::vector<std::uint64_t> embedded_path;
  archive::ItemKind kind = archive::ItemKind::Email;
  std::string kind_label;
  std::optional<std::string> message_class;
  std::vector<std::string> folder_path;
  std::string subject;
  std::optional<MailAddress> from;
  std::optional<MailAddress> on_behalf_of;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::vector<MailAddress> bcc;
  std::optional<std::string> sent_at;
  std::optional<std::string> received_at;
  std::vector<MessageBody> bodies;
  std::int32_t default_body = -1;
  std::vector<AttachmentInfo> attachments;
  std::optional<ItemDetails> details;
  std::vector<std::string> warnings;
};

/// The reading pane's label of a kind: "Email", "Meeting request", "Calendar item", ...
[[nodiscard]] std::string_view kind_label(archive::ItemKind kind) noexcept;

}  // namespace service
