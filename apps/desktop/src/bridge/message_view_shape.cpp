// message_view_shape.cpp - the item view with its parties, bodies, attachments and kind details.
#include "shell/bridge/message_view_shape.hpp"

#include <variant>

#include "archive/source/item_kind.hpp"
#include "shell/bridge/json_writer.hpp"

namespace shell {
namespace {

void write_address(JsonWriter& out, const service::MailAddress& address) {
  out.begin_object();
  out.key("name");
  out.optional_string(address.name);
  out.key("address");
  out.optional_string(address.address);
  out.end_object();
}

void write_optional_address(JsonWriter& out, const std::optional<service::MailAddress>& address) {
  if (address) {
    write_address(out, *address);
  } else {
    out.null();
  }
}

void write_addresses(JsonWriter& out, const std::vector<service::MailAddress>& addresses) {
  out.begin_array();
  for (const service::MailAddress& address : addresses) write_address(out, address);
  out.end_array();
}

void write_body(JsonWriter& out, const service::MessageBody& body) {
  out.begin_object();
  out.key("kind");
  out.string(service::to_string(body.kind));
  out.key("label");
  out.string(body.label);
  out.key("content");
  out.string(body.content);
  out.key("formattingPreserved");
  out.boolean(body.formatting_preserved);
  out.key("blockedRemoteImages");
  out.unsigned_number(body.blocked_remote_images);
  out.key("notes");
  out.string_array(body.notes);
  out.end_object();
}

void write_attachment(JsonWriter& out, const service::AttachmentInfo& attachment) {
  out.begin_object();
  out.key("index");
  out.unsigned_number(attachment.index);
  out.key("kind");
  out.string(service::attachment_kind_text(attachment.kind));
  out.key("name");
  out.optional_string(attachment.name);
  out.key("suggestedFileName");
  out.string(attachment.suggested_file_name);
  out.key("sizeBytes");
  out.optional_unsigned(attachment.size_bytes);
  out.key("contentType");
  out.optional_string(attachment.content_type);
  out.key("contentId");
  out.optional_string(attachment.content_id);
  out.key("inline");
  out.boolean(attachment.is_inline);
  out.key("canSave");
  out.boolean(attachment.can_save);
  out.key("canOpen");
  out.boolean(attachment.can_open);
  out.key("note");
  out.optional_string(attachment.note);
  out.end_object();
}

// Each variant opens with its type, spelled as the matching item kind.
struct DetailsWriter {
  JsonWriter& out;

  void operator()(const service::AppointmentDetails& details) const {
    out.key("type");
    out.string("appointment");
    out.key("start");
    out.optional_string(details.start);
    out.key("end");
    out.optional_string(details.end);
    out.key("location");
    out.optional_string(details.location);
    out.key("allDay");
    out.optional_boolean(details.all_day);
    out.key("recurring");
    out.optional_boolean(details.recurring);
  }

  void operator()(const service::TaskDetails& details) const {
    out.key("type");
    out.string("task");
    out.key("start");
    out.optional_string(details.start);
    out.key("due");
    out.optional_string(details.due);
    out.key("complete");
    out.optional_boolean(details.complete);
    out.key("percentComplete");
    if (details.percent_complete) {
      out.fraction(*details.percent_complete * kPercentPerFraction);
    } else {
      out.null();
    }
  }

  void operator()(const service::DistributionListDetails& details) const {
    out.key("type");
    out.string("distribution-list");
    out.key("memberNames");
    out.string_array(details.member_names);
  }

  void operator()(const service::ContactDetails& details) const {
    out.key("type");
    out.string("contact");
    out.key("displayName");
    out.optional_string(details.display_name);
    out.key("company");
    out.optional_string(details.company);
    out.key("jobTitle");
    out.optional_string(details.job_title);
    out.key("emails");
    out.string_array(details.emails);
    out.key("phones");
    out.begin_array();
    for (const service::ContactPhoneView& phone : details.phones) {
      out.begin_object();
      out.key("label");
      out.string(phone.label);
      out.key("number");
      out.string(phone.number);
      out.end_object();
    }
    out.end_array();
  }
};

void write_details(JsonWriter& out, const std::optional<service::ItemDetails>& details) {
  if (!details) {
    out.null();
    return;
  }
  out.begin_object();
  std::visit(DetailsWriter{out}, *details);
  out.end_object();
}

}  // namespace

std::string write_message_view(const service::MessageView& view) {
  JsonWriter out;
  out.begin_object();
  out.key("id");
  out.string(view.id);
  out.key("embeddedPath");
  out.unsigned_array(view.embedded_path);
  out.key("kind");
  out.string(archive::item_kind_text(view.kind));
  out.key("kindLabel");
  out.string(view.kind_label);
  out.key("messageClass");
  out.optional_string(view.message_class);
  out.key("folderPath");
  out.string_array(view.folder_path);
  out.key("subject");
  out.string(view.subject);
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
  out.key("sentAt");
  out.optional_string(view.sent_at);
  out.key("receivedAt");
  out.optional_string(view.received_at);
  out.key("bodies");
  out.begin_array();
  for (const service::MessageBody& body : view.bodies) write_body(out, body);
  out.end_array();
  out.key("defaultBody");
  out.signed_number(view.default_body);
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
