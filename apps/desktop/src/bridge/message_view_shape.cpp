// message_view_shape.cpp - the item view with its parties, bodies, attachments and kind details.
#include "shell/bridge/message_view_shape.hpp"

#include <variant>

#include "archive/source/item_kind.hpp"
#include "text/json_writer.hpp"

namespace shell {
namespace {

// Writes one item view as JSON text, from its addresses and bodies to its attachments and
// kind-specific details. write_message_view owns the writer and fixes the member order; the
// helpers append one value each at the place where the preceding key() or open array expects it.
// Optional parts become null instead of being left out. The details are a variant, which
// write_details dispatches through DetailsWriter.
void write_address(text::JsonWriter& out, const service::MailAddress& address) {
  out.begin_object();
  out.member("name", address.name);
  out.member("address", address.address);
  out.end_object();
}

// One value is written on either path, because the caller has already written the key and a key
// without a value would break the JSON.
void write_optional_address(text::JsonWriter& out, const std::optional<service::MailAddress>& address) {
  if (address) {
    write_address(out, *address);
  } else {
    out.null();
  }
}

void write_addresses(text::JsonWriter& out, const std::vector<service::MailAddress>& addresses) {
  out.begin_array();
  for (const service::MailAddress& address : addresses) write_address(out, address);
  out.end_array();
}

void write_body(text::JsonWriter& out, const service::MessageBody& body) {
  out.begin_object();
  out.member("kind", service::to_string(body.kind));
  out.member("label", body.label);
  out.member("content", body.content);
  out.member("formattingPreserved", body.formatting_preserved);
  out.member("blockedRemoteImages", body.blocked_remote_images);
  out.key("notes");
  out.string_array(body.notes);
  out.end_object();
}

// Describes the attachment only; none of its bytes are part of the view.
void write_attachment(text::JsonWriter& out, const service::AttachmentInfo& attachment) {
  out.begin_object();
  out.member("index", attachment.index);
  out.member("kind", service::attachment_kind_text(attachment.kind));
  out.member("name", attachment.name);
  out.member("suggestedFileName", attachment.suggested_file_name);
  out.member("sizeBytes", attachment.size_bytes);
  out.member("contentType", attachment.content_type);
  out.member("contentId", attachment.content_id);
  out.member("inline", attachment.is_inline);
  out.member("canSave", attachment.can_save);
  out.member("canOpen", attachment.can_open);
  out.member("note", attachment.note);
  out.end_object();
}

// Each variant opens with its type, spelled as the matching item kind.
struct DetailsWriter {
  // Borrowed from write_message_view, so the visitor must not outlive that writer. The call
  // operators can be const and still write, since const does not reach through a reference.
  text::JsonWriter& out;

  // std::visit needs a call that fits each alternative of ItemDetails, so a new alternative needs
  // an overload here before the code compiles. The overloads write members only; write_details
  // supplies the braces.
  void operator()(const service::AppointmentDetails& details) const {
    out.member("type", "appointment");
    out.member("start", details.start);
    out.member("end", details.end);
    out.member("location", details.location);
    out.member("allDay", details.all_day);
    out.member("recurring", details.recurring);
  }

  void operator()(const service::TaskDetails& details) const {
    out.member("type", "task");
    out.member("start", details.start);
    out.member("due", details.due);
    out.member("complete", details.complete);
    out.key("percentComplete");
    // The test is for presence, not for a nonzero value: a stored 0 is written as a number, while
    // a task without a value gets null. The stored fraction is scaled by kPercentPerFraction to
    // match the member's name.
    if (details.percent_complete) {
      out.fraction(*details.percent_complete * kPercentPerFraction);
    } else {
      out.null();
    }
  }

  void operator()(const service::DistributionListDetails& details) const {
    out.member("type", "distribution-list");
    out.key("memberNames");
    out.string_array(details.member_names);
  }

  void operator()(const service::ContactDetails& details) const {
    out.member("type", "contact");
    out.member("displayName", details.display_name);
    out.member("company", details.company);
    out.member("jobTitle", details.job_title);
    out.key("emails");
    out.string_array(details.emails);
    out.key("phones");
    // Phones need an object each because a number comes with a label, whereas the emails above are
    // plain strings.
    out.begin_array();
    for (const service::ContactPhoneView& phone : details.phones) {
      out.begin_object();
      out.member("label", phone.label);
      out.member("number", phone.number);
      out.end_object();
    }
    out.end_array();
  }
};

// Opens the object only when there are details, so an item without them yields null and not an
// empty object. The "type" member written first by the visitor tells a reader which members
// follow.
void write_details(text::JsonWriter& out, const std::optional<service::ItemDetails>& details) {
  if (!details) {
    out.null();
    return;
  }
  out.begin_object();
  std::visit(DetailsWriter{out}, *details);
  out.end_object();
}

}  // namespace

// A sender is a single object or null, while the recipient lists are arrays, which are empty when
// there are no recipients. Bodies and attachments keep the order they have in the view.
std::string write_message_view(const service::MessageView& view) {
  text::JsonWriter out;
  out.begin_object();
  out.member("id", view.id);
  out.key("embeddedPath");
  out.unsigned_array(view.embedded_path);
  out.member("kind", archive::item_kind_text(view.kind));
  out.member("kindLabel", view.kind_label);
  out.member("messageClass", view.message_class);
  out.key("folderPath");
  out.string_array(view.folder_path);
  out.member("subject", view.subject);
  out.key("from");
  write_optional_address(out, view.from);
  out.key("onBehalfOf");
  write_optional_address(out, view.on_behalf_of);
  out.key("to");
  write_addresses(out, view.to);
  out.key("cc");
  write_addresses(out, view.cc);
  out.key("bcc");
  write_addresses(out, view.bcc);
  out.member("sentAt", view.sent_at);
  out.member("receivedAt", view.received_at);
  out.key("bodies");
  out.begin_array();
  for (const service::MessageBody& body : view.bodies) write_body(out, body);
  out.end_array();
  out.member("defaultBody", view.default_body);
  out.key("attachments");
  out.begin_array();
  for (const service::AttachmentInfo& attachment : view.attachments) write_attachment(out, attachment);
  out.end_array();
  out.key("details");
  write_details(out, view.details);
  out.key("warnings");
  out.string_array(view.warnings);
  out.end_object();
  return std::move(out).take();
}

}  // namespace shell
