// message_writer.cpp - laying a message down as contexts: its properties, its two tables and
// its attachment objects, with attached messages written depth first.
#include "pst_writer/messaging/message_writer.hpp"

#include <stdexcept>

#include "pff/prop_value.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/property_context_writer.hpp"
#include "pst_writer/ltp/table_context_writer.hpp"
#include "pst_writer/messaging/property_tags.hpp"

namespace pst_writer::messaging {
namespace {

using ltp::Property;

void add_text(std::vector<Property>& out, std::uint16_t id, const std::optional<std::string>& text) {
  if (text) out.push_back(Property::unicode(id, *text));
}

void add_int(std::vector<Property>& out, std::uint16_t id, const std::optional<std::int32_t>& value) {
  if (value) out.push_back(Property::int32(id, *value));
}

void add_time(std::vector<Property>& out, std::uint16_t id, const std::optional<std::uint64_t>& value) {
  if (value) out.push_back(Property::time(id, *value));
}

void add_address(std::vector<Property>& out, const AddressDraft& party, std::uint16_t name, std::uint16_t type,
                 std::uint16_t email, std::uint16_t smtp) {
  add_text(out, name, party.name);
  add_text(out, type, party.address_type);
  add_text(out, email, party.email);
  add_text(out, smtp, party.smtp);
}

Property html_property(const HtmlDraft& html) {
  switch (html.storage) {
    case HtmlStorage::Binary:
      return Property::binary(tag::PR_HTML, Bytes(html.text.begin(), html.text.end()));
    case HtmlStorage::String8:
      return Property::string8(tag::PR_HTML, html.text);
    case HtmlStorage::Unicode:
      return Property::unicode(tag::PR_HTML, html.text);
  }
  throw std::invalid_argument("pst_writer: unknown HTML storage");
}

ltp::WrittenContext write_recipient_table(ArchiveBuilder& builder, const std::vector<RecipientDraft>& recipients,
                                          ltp::SubnodeIds& ids) {
  ltp::TableContextWriter table(ltp::TcLayout::automatic({{tag::PR_RECIPIENT_TYPE, pff::ptype::kInteger32},
                                                          {tag::PR_DISPLAY_NAME, pff::ptype::kString},
                                                          {tag::PR_ADDRTYPE, pff::ptype::kString},
                                                          {tag::PR_EMAIL_ADDRESS, pff::ptype::kString},
                                                          {tag::PR_SMTP_ADDRESS, pff::ptype::kString},
                                                          {ltp::kRowIdColumn, pff::ptype::kInteger32}}));
  std::uint32_t row_id = 0;
  for (const RecipientDraft& recipient : recipients) {
    ltp::TcRow row{.row_id = row_id++};
    if (recipient.type) row.cells.push_back(Property::int32(tag::PR_RECIPIENT_TYPE, *recipient.type));
    add_text(row.cells, tag::PR_DISPLAY_NAME, recipient.display_name);
    add_text(row.cells, tag::PR_ADDRTYPE, recipient.address_type);
    add_text(row.cells, tag::PR_EMAIL_ADDRESS, recipient.email);
    add_text(row.cells, tag::PR_SMTP_ADDRESS, recipient.smtp);
    table.add_row(std::move(row));
  }
  return table.write(builder, ids);
}

ltp::WrittenContext write_attachment_table(ArchiveBuilder& builder, std::size_t rows, ltp::SubnodeIds& ids) {
  ltp::TableContextWriter table(ltp::TcLayout::automatic({{tag::PR_ATTACH_SIZE, pff::ptype::kInteger32},
                                                          {tag::PR_ATTACH_METHOD, pff::ptype::kInteger32},
                                                          {ltp::kRowIdColumn, pff::ptype::kInteger32}}));
  for (std::size_t r = 0; r < rows; ++r) {
    const auto nid = make_nid(kAttachmentNidType, static_cast<std::uint32_t>(r + 1));
    table.add_row({.row_id = nid, .cells = {Property::int32(tag::PR_ATTACH_METHOD, attach_method::kByValue)}});
  }
  return table.write(builder, ids);
}

std::vector<Property> attachment_properties(const AttachmentDraft& draft) {
  std::vector<Property> out;
  add_int(out, tag::PR_ATTACH_METHOD, draft.method);
  add_text(out, tag::PR_ATTACH_LONG_FILENAME, draft.long_filename);
  add_text(out, tag::PR_ATTACH_FILENAME, draft.filename);
  add_text(out, tag::PR_DISPLAY_NAME, draft.display_name);
  add_text(out, tag::PR_ATTACH_EXTENSION, draft.extension);
  add_text(out, tag::PR_ATTACH_MIME_TAG, draft.mime_tag);
  add_text(out, tag::PR_ATTACH_CONTENT_ID, draft.content_id);
  add_text(out, tag::PR_ATTACH_CONTENT_LOCATION, draft.content_location);
  add_text(out, tag::PR_ATTACH_PATHNAME, draft.pathname);
  add_text(out, tag::PR_ATTACH_LONG_PATHNAME, draft.long_pathname);
  add_int(out, tag::PR_ATTACH_FLAGS, draft.flags);
  add_int(out, tag::PR_RENDERING_POSITION, draft.rendering_position);
  add_int(out, tag::PR_ATTACH_SIZE, draft.size);
  if (draft.hidden) out.push_back(Property::boolean(tag::PR_ATTACHMENT_HIDDEN, *draft.hidden));
  return out;
}

}  // namespace

AttachmentDraft AttachmentDraft::file(std::string name, Bytes bytes, ltp::Placement placement) {
  AttachmentDraft draft;
  draft.method = attach_method::kByValue;
  draft.size = static_cast<std::int32_t>(bytes.size());
  draft.long_filename = std::move(name);
  draft.data = attachment_data::Binary{std::move(bytes), placement};
  return draft;
}

AttachmentDraft AttachmentDraft::message(MessageDraft inner) {
  AttachmentDraft draft;
  draft.method = attach_method::kEmbeddedMessage;
  draft.display_name = inner.subject;
  draft.data = attachment_data::Embedded{std::make_shared<const MessageDraft>(std::move(inner))};
  return draft;
}

std::vector<Property> message_properties(const MessageDraft& draft) {
  std::vector<Property> out;
  add_text(out, tag::PR_MESSAGE_CLASS, draft.message_class);
  add_text(out, tag::PR_SUBJECT, draft.subject);
  add_address(out, draft.sender, tag::PR_SENDER_NAME, tag::PR_SENDER_ADDRTYPE, tag::PR_SENDER_EMAIL_ADDRESS,
              tag::PR_SENDER_SMTP_ADDRESS);
  add_address(out, draft.sent_representing, tag::PR_SENT_REPRESENTING_NAME, tag::PR_SENT_REPRESENTING_ADDRTYPE,
              tag::PR_SENT_REPRESENTING_EMAIL_ADDRESS, tag::PR_SENT_REPRESENTING_SMTP_ADDRESS);
  add_text(out, tag::PR_DISPLAY_TO, draft.display_to);
  add_text(out, tag::PR_DISPLAY_CC, draft.display_cc);
  add_text(out, tag::PR_DISPLAY_BCC, draft.display_bcc);
  add_time(out, tag::PR_CLIENT_SUBMIT_TIME, draft.submit_time);
  add_time(out, tag::PR_MESSAGE_DELIVERY_TIME, draft.delivery_time);
  add_text(out, tag::PR_INTERNET_MESSAGE_ID, draft.internet_message_id);
  add_text(out, tag::PR_IN_REPLY_TO_ID, draft.in_reply_to);
  add_text(out, tag::PR_INTERNET_REFERENCES, draft.references);
  add_text(out, tag::PR_TRANSPORT_MESSAGE_HEADERS, draft.transport_headers);
  add_text(out, tag::PR_BODY, draft.body);
  if (draft.html) out.push_back(html_property(*draft.html));
  if (draft.rtf_compressed) out.push_back(Property::binary(tag::PR_RTF_COMPRESSED, *draft.rtf_compressed));
  if (draft.rtf_in_sync) out.push_back(Property::boolean(tag::PR_RTF_IN_SYNC, *draft.rtf_in_sync));
  add_int(out, tag::PR_NATIVE_BODY_INFO, draft.native_body);
  add_int(out, tag::PR_MESSAGE_CODEPAGE, draft.message_code_page);
  add_int(out, tag::PR_INTERNET_CPID, draft.internet_code_page);
  out.insert(out.end(), draft.extra.begin(), draft.extra.end());
  return out;
}

WrittenObject write_attachment_object(ArchiveBuilder& builder, const AttachmentDraft& draft,
                                      std::span<const pff::Bid> ancestors) {
  if (draft.broken_context) return {builder.add_data(*draft.broken_context), 0};
  ltp::SubnodeIds ids;
  std::vector<SubnodeEntry> objects;
  ltp::PropertyContextWriter pc;
  for (Property& property : attachment_properties(draft)) pc.add(std::move(property));

  const auto add_object = [&](pff::Bid bid_data, pff::Bid bid_sub, std::uint32_t size) {
    const pff::Nid nid = ids.next();
    objects.push_back(SubnodeEntry{nid, bid_data, bid_sub});
    pc.add(Property::object(tag::PR_ATTACH_DATA, nid, size));
  };
  struct Visit {
    ArchiveBuilder& builder;
    std::span<const pff::Bid> ancestors;
    ltp::PropertyContextWriter& pc;
    decltype(add_object)& object;
    void operator()(std::monostate) const {}
    void operator()(const attachment_data::Binary& data) const {
      pc.add(Property::binary(tag::PR_ATTACH_DATA, data.bytes, data.placement));
    }
    void operator()(const attachment_data::Embedded& data) const {
      const WrittenObject inner = write_message_object(builder, *data.message, {ancestors.begin(), ancestors.end()});
      object(inner.bid_data, inner.bid_sub, 0);
    }
    void operator()(const attachment_data::Storage& data) const {
      object(builder.add_data(data.bytes), 0, static_cast<std::uint32_t>(data.bytes.size()));
    }
    void operator()(const attachment_data::LoopBack& data) const {
      if (data.levels_up >= ancestors.size()) throw std::invalid_argument("pst_writer: no message that far up");
      object(ancestors[ancestors.size() - 1 - data.levels_up], 0, 0);
    }
    void operator()(const attachment_data::DanglingObject& data) const {
      pc.add(Property::object(tag::PR_ATTACH_DATA, data.nid, 0));
    }
  };
  std::visit(Visit{builder, ancestors, pc, add_object}, draft.data);
  for (const Property& property : draft.extra) pc.add(property);

  const ltp::WrittenContext written = pc.write(builder, ids);
  std::vector<SubnodeEntry> entries = written.subnodes;
  entries.insert(entries.end(), objects.begin(), objects.end());
  return {written.bid_data, builder.add_subnode_tree(std::move(entries))};
}

WrittenObject write_message_object(ArchiveBuilder& builder, const MessageDraft& draft,
                                   std::vector<pff::Bid> ancestors) {
  ltp::SubnodeIds ids;
  ltp::PropertyContextWriter pc;
  for (Property& property : message_properties(draft)) pc.add(std::move(property));
  const ltp::WrittenContext written = pc.write(builder, ids);
  if (draft.no_subnodes) return {written.bid_data, 0};

  std::vector<SubnodeEntry> entries = written.subnodes;
  if (draft.recipient_table) {
    entries.push_back(
        ltp::context_subnode(builder, kRecipientTableNid, write_recipient_table(builder, draft.recipients, ids)));
  }
  ancestors.push_back(written.bid_data);
  for (std::size_t i = 0; i < draft.attachments.size(); ++i) {
    const WrittenObject object = write_attachment_object(builder, draft.attachments[i], ancestors);
    entries.push_back(
        SubnodeEntry{make_nid(kAttachmentNidType, static_cast<std::uint32_t>(i + 1)), object.bid_data, object.bid_sub});
  }
  entries.insert(entries.end(), draft.extra_attachment_objects.begin(), draft.extra_attachment_objects.end());
  if (draft.attachment_table) {
    const std::size_t rows =
        draft.attachment_table_rows.value_or(draft.attachments.size() + draft.extra_attachment_objects.size());
    entries.push_back(ltp::context_subnode(builder, kAttachmentTableNid, write_attachment_table(builder, rows, ids)));
  }
  entries.insert(entries.end(), draft.extra_subnodes.begin(), draft.extra_subnodes.end());
  return {written.bid_data, builder.add_subnode_tree(std::move(entries))};
}

pff::NbtEntry write_message(ArchiveBuilder& builder, pff::NbtEntry node, const MessageDraft& draft) {
  const WrittenObject object = write_message_object(builder, draft);
  node.bid_data = object.bid_data;
  node.bid_sub = object.bid_sub;
  builder.add_node(node);
  return node;
}

}  // namespace pst_writer::messaging
