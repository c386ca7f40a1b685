// read_message.cpp - one message object of the file as a MessageRecord, attached messages
// read recursively.
#include "read_message.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "address_rule.hpp"
#include "pff/property_tags.hpp"
#include "text/code_pages.hpp"

namespace archive {
namespace {

using pff::PropertyContext;
using pff::PropValue;

namespace tag = pff::tag;

// Turns the property context of one message into a record with its texts, bodies, kind-specific
// details, recipients, addresses and attachments. read_message creates one ItemRead and calls
// read_message_within, which goes through read_attachments, read_attachment and object_content and
// from there back into itself for an attached message. The shared ItemRead carries the chain of
// open messages, the attached messages still allowed and the byte budget through that recursion.
// Disk errors travel up every level as failed results; other faults below the top message's own
// property context end as warnings, absent fields or Missing or Unreadable content.
constexpr std::uint32_t kAttachmentObjectType = 0x05;
constexpr std::uint32_t kAttachmentTableType = 0x11;

/// What one top-level read shares with the attached messages it opens.
struct ItemRead {
  // The byte limit comes from the file's decoded capacity, so values that point at the same blocks
  // again and again cannot make one item copy more than the file can hold.
  explicit ItemRead(const pff::PstFile& pst) : bytes(pst.decoded_capacity()) {}
  // Holds the current path only, not every message seen: a message attached twice side by side is
  // read twice, while one attached inside itself is refused.
  std::vector<std::uint64_t> ancestors;  // data block ids of the messages above, bit 0 cleared
  // Counts down over the whole tree of attached messages, not per level.
  std::size_t embedded_left = kMaxEmbeddedMessagesPerItem;
  bool budget_warned = false;  // the attached-message limit was reported
  /// Every value the item's contexts copy, attached messages included, comes out of this.
  pff::ReadBudget bytes;
};

// Uppercase digits without prefix or padding, so callers write the 0x themselves: 43981 gives
// ABCD.
std::string hex(std::uint32_t value) { return fmt::format("{:X}", value); }

// Treats an empty text like one get_string has no value for, so callers can test for presence
// alone, as the pathname fallback in read_attachment does.
std::optional<std::string> text_of(const PropertyContext& pc, std::uint16_t prop, std::optional<std::uint32_t> cp) {
  auto decoded = pc.get_string(prop, cp);
  if (!decoded || decoded->text.empty()) return std::nullopt;
  return std::move(decoded->text);
}

// Named properties have no fixed id: each file maps them to ids of its own. When the file's map
// lacks the name there is no id to look up, and the field stays absent. The two helpers below
// follow the same rule.
std::optional<std::uint64_t> named_time(const PropertyContext& pc, std::optional<std::uint16_t> prop) {
  return prop ? pc.get_time(*prop) : std::nullopt;
}
std::optional<bool> named_bool(const PropertyContext& pc, std::optional<std::uint16_t> prop) {
  return prop ? pc.get_bool(*prop) : std::nullopt;
}
std::optional<std::string> named_text(const PropertyContext& pc, std::optional<std::uint16_t> prop,
                                      std::optional<std::uint32_t> cp) {
  return prop ? text_of(pc, *prop, cp) : std::nullopt;
}

// Reports bodies that are present in the context but whose value could not be loaded; an absent
// body gives no warning. html_bytes returns nothing in both situations, so without this check a
// lost HTML body would look like a message that never had one.
void check_body_properties(const PropertyContext& pc, std::vector<std::string>& warnings) {
  struct Labelled {
    std::uint16_t prop;
    const char* label;
  };
  constexpr std::array<Labelled, 4> kBodies{{{tag::PR_BODY, "plain-text body"},
                                             {tag::PR_HTML, "HTML body"},
                                             {tag::PR_RTF_COMPRESSED, "RTF body"},
                                             {tag::PR_TRANSPORT_MESSAGE_HEADERS, "transport headers"}}};
  for (const auto& body : kBodies) {
    const PropValue* value = pc.find(body.prop);
    if (value == nullptr) continue;
    if (const auto* bad = value->get_if<PropValue::Unreadable>()) {
      warnings.push_back(fmt::format("{} could not be read: {}", body.label, bad->reason));
    } else if (const auto* missing = value->get_if<PropValue::MissingSubnode>()) {
      warnings.push_back(fmt::format("{} points at missing subnode 0x{}", body.label, hex(missing->nid)));
    }
  }
}

// The HTML body can arrive as binary, as an 8-bit string or as Unicode text, and each form needs
// its own code page next to the bytes: PR_INTERNET_CPID for binary, the message's code page for
// 8-bit, 65001 (UTF-8) for text. Any other value state gives nullopt.
std::optional<HtmlBytes> html_bytes(const PropertyContext& pc, std::optional<std::uint32_t> item_code_page) {
  const PropValue* value = pc.find(tag::PR_HTML);
  if (value == nullptr) return std::nullopt;
  HtmlBytes html;
  if (const auto* bytes = value->get_if<PropValue::Bytes>()) {
    html.bytes = bytes->bytes;
    // Without this property the code page keeps its default; the message's code page is not put in
    // its place.
    if (auto cpid = pc.get_int(tag::PR_INTERNET_CPID)) {
      // Keeps the low 32 bits whatever the sign: 65001 stays 65001, and -1 would become
      // 0xFFFFFFFF.
      html.code_page = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*cpid) & 0xFFFFFFFFu);
    }
  } else if (const auto* s8 = value->get_if<PropValue::String8>()) {
    // Without the terminator, as the decoder would drop it for this code page: a UTF-16 body
    // keeps the zero byte of its last unit.
    const auto stored = text::trim_8bit_string(s8->bytes, item_code_page);
    html.bytes.assign(stored.begin(), stored.end());
    html.code_page = item_code_page;
  } else if (const auto* unicode = value->get_if<PropValue::Unicode>()) {
    // The text is already decoded, so applying the message's code page to these bytes would garble
    // any character outside ASCII.
    html.bytes.assign(unicode->text.begin(), unicode->text.end());
    html.code_page = 65001;
  } else {
    return std::nullopt;
  }
  // Tested after the trim above, so an 8-bit body that holds nothing but its terminator counts as
  // absent too.
  if (html.bytes.empty()) return std::nullopt;
  return html;
}

// Appends only addresses and numbers that have text, so the lists have no gaps: a contact with
// just the second e-mail address set has it as the first entry. Position therefore does not tell
// which property an entry came from; phones carry a label for that.
KindDetails contact_details(const PropertyContext& pc, const NamedIds& named, std::optional<std::uint32_t> cp) {
  details::Contact contact;
  for (const auto prop : {named.email1_address, named.email2_address, named.email3_address}) {
    if (auto email = named_text(pc, prop, cp)) contact.emails.push_back(std::move(*email));
  }
  struct Phone {
    std::uint16_t prop;
    const char* label;
  };
  constexpr std::array<Phone, 4> kPhones{{{tag::PR_BUSINESS_TELEPHONE_NUMBER, "Business"},
                                          {tag::PR_MOBILE_TELEPHONE_NUMBER, "Mobile"},
                                          {tag::PR_HOME_TELEPHONE_NUMBER, "Home"},
                                          {tag::PR_BUSINESS_FAX_NUMBER, "Business fax"}}};
  for (const auto& phone : kPhones) {
    if (auto number = text_of(pc, phone.prop, cp)) contact.phones.push_back({phone.label, std::move(*number)});
  }
  contact.display_name = text_of(pc, tag::PR_DISPLAY_NAME, cp);
  // The subject stands in when the display name is absent or empty, since text_of returns nothing
  // for both.
  if (!contact.display_name) contact.display_name = text_of(pc, tag::PR_SUBJECT, cp);
  contact.company = text_of(pc, tag::PR_COMPANY_NAME, cp);
  contact.job_title = text_of(pc, tag::PR_TITLE, cp);
  return contact;
}

// Whether details are returned depends on the kind alone: an appointment without a single readable
// property still gets an Appointment with every field absent, while kinds outside these cases get
// nullopt.
std::optional<KindDetails> kind_details(ItemKind kind, const PropertyContext& pc, const NamedIds& named,
                                        std::optional<std::uint32_t> cp) {
  switch (kind) {
    case ItemKind::Meeting:
    case ItemKind::Appointment:
      return details::Appointment{named_time(pc, named.appointment_start), named_time(pc, named.appointment_end),
                                  named_text(pc, named.location, cp), named_bool(pc, named.all_day),
                                  named_bool(pc, named.recurring)};
    case ItemKind::Contact:
      return contact_details(pc, named, cp);
    case ItemKind::Task: {
      // percent_complete holds its place in the aggregate as nullopt and is filled below, because
      // its value has more than one possible type.
      details::Task task{named_time(pc, named.task_start), named_time(pc, named.task_due), std::nullopt,
                         named_bool(pc, named.task_complete)};
      if (named.percent_complete) {
        if (const PropValue* value = pc.find(*named.percent_complete)) {
          // A float and an integer are both accepted and kept as a double; a value of another type
          // leaves the field absent.
          if (const auto* f = value->get_if<PropValue::Float>()) task.percent_complete = f->value;
          if (const auto* i = value->get_if<PropValue::Int>()) task.percent_complete = static_cast<double>(i->value);
        }
      }
      return task;
    }
    case ItemKind::DistributionList: {
      details::DistributionList list;
      if (named.one_off_members) {
        if (const PropValue* value = pc.find(*named.one_off_members)) {
          // The member property is parsed in the same way whether its bytes are held as Bytes or
          // as Raw; with any other value the group keeps an empty list.
          if (const auto* b = value->get_if<PropValue::Bytes>()) list.member_names = one_off_member_names(b->bytes);
          if (const auto* r = value->get_if<PropValue::Raw>()) list.member_names = one_off_member_names(r->bytes);
        }
      }
      return list;
    }
    default:
      return std::nullopt;
  }
}

// Declared ahead of its definition because the calls form a ring: object_content below needs it
// for attached messages, and its own body reaches object_content through read_attachments.
pff::ReadResult<MessageRecord> read_message_within(pff::PstFile& pst, const NamedIds& named, std::uint64_t bid_data,
                                                   std::uint64_t bid_sub, std::uint32_t nid, std::uint64_t depth,
                                                   ItemRead& item_read);

/// True when `result` failed because the disk did: such a failure ends the whole item read
/// (every other read error becomes a warning, an absent field or one attachment's content).
template <typename T>
bool failed_on_disk(const pff::ReadResult<T>& result) {
  // Callers test this before the plain failure check. In the other order a disk error would be
  // taken for damaged data and end as a warning or as Unreadable content, and the caller would get
  // an incomplete record as if it were whole.
  return !result && result.error().is_io();
}

// Handles attachment data stored as an object. The object's nid is looked up in the attachment's
// subnode tree, which gives its data and subnode block ids. For an embedded message these start a
// recursive read; for other methods only the size is fetched and the content refers to the data
// block. Depth, ancestors and remaining count are checked in that order before anything is opened,
// so a child refused by the first two does not use up the count.
pff::ReadResult<AttachmentContent> object_content(pff::PstFile& pst, const NamedIds& named, const AttachMethod& method,
                                                  std::uint32_t object_nid, std::uint64_t attachment_bid_sub,
                                                  std::uint32_t item_nid, std::uint64_t depth, ItemRead& item_read,
                                                  std::vector<std::string>& warnings) {
  auto subnodes = pst.read_subnode_tree(attachment_bid_sub);
  if (failed_on_disk(subnodes)) return std::unexpected(subnodes.error());
  if (!subnodes) return content::Unreadable{fmt::format("attachment subnode tree: {}", subnodes.error().text)};
  const auto found = subnodes->find(object_nid);
  if (found == subnodes->end()) {
    return content::Missing{
        fmt::format("object subnode 0x{} is not in the attachment's subnode tree", hex(object_nid))};
  }
  const auto [object_data, object_sub] = found->second;
  if (method.kind == AttachMethod::Kind::EmbeddedMessage) {
    const std::uint64_t child_depth = depth + 1;
    // With the limit of 16, a message at depth 16 is still read, but a message attached to it
    // would be at depth 17 and becomes Unreadable content.
    if (child_depth > kMaxEmbeddedDepth) {
      return content::Unreadable{fmt::format("embedded messages nested deeper than {}", kMaxEmbeddedDepth)};
    }
    // The key has bit 0 cleared, as the entries in ancestors have, so two ids that differ only in
    // that bit count as the same block.
    const std::uint64_t key = pff::bid_key(object_data);
    // The message being read is itself on the list, pushed before its attachments were started, so
    // one that attaches itself is caught as well. Without this check a loop would repeat until the
    // depth limit stopped it.
    if (std::find(item_read.ancestors.begin(), item_read.ancestors.end(), key) != item_read.ancestors.end()) {
      warnings.push_back("an attached message refers back to a message that contains it; it was not read again");
      return content::Unreadable{"embedded message: refers back to a message that contains it"};
    }
    if (item_read.embedded_left == 0) {
      // The warning is given once per top-level read and lands in the record of the message that
      // first ran into the limit. Every refused attachment still gets its own Unreadable text.
      if (!item_read.budget_warned) {
        warnings.push_back(fmt::format("more than {} attached messages in one item; the rest were not read",
                                       kMaxEmbeddedMessagesPerItem));
        item_read.budget_warned = true;
      }
      return content::Unreadable{
          fmt::format("embedded message: more than {} attached messages in one item", kMaxEmbeddedMessagesPerItem)};
    }
    // Taken before the read, so messages inside this child draw on what is left, and a child that
    // fails to open has used one as well.
    --item_read.embedded_left;
    // item_nid is handed on unchanged: the child's record carries the nid of the top-level item,
    // and its depth sets it apart.
    auto child = read_message_within(pst, named, object_data, object_sub, item_nid, child_depth, item_read);
    if (failed_on_disk(child)) return std::unexpected(child.error());
    if (!child) return content::Unreadable{fmt::format("embedded message: {}", child.error().text)};
    // A MessageRecord can contain itself through the content of its attachments, so the child is
    // held in a box and not by value.
    return content::EmbeddedMessage{Boxed<MessageRecord>(std::move(*child))};
  }
  auto size = pst.data_size(object_data);
  if (failed_on_disk(size)) return std::unexpected(size.error());
  if (!size) return content::Unreadable{fmt::format("object data: {}", size.error().text)};
  return content::OleObject{NodeData{object_data}, *size};
}

// Builds one Attachment from its object, choosing the content by the state of PR_ATTACH_DATA and
// the attach method. An object that cannot be opened still gives an Attachment, with Unreadable
// content, so the list keeps one entry per object. The result fails only for disk errors.
pff::ReadResult<Attachment> read_attachment(pff::PstFile& pst, const NamedIds& named, std::uint32_t object_nid,
                                            const pff::SubnodeRef& object, std::uint64_t position,
                                            std::optional<std::uint32_t> item_code_page, std::uint32_t item_nid,
                                            std::uint64_t depth, ItemRead& item_read,
                                            std::vector<std::string>& warnings) {
  Attachment attachment;
  attachment.index = position;
  constexpr std::array<std::uint16_t, 1> kDeferred{tag::PR_ATTACH_DATA};
  // Naming PR_ATTACH_DATA as deferred lets the context hand back a block id and size in place of a
  // copy. The Deferred branch below passes these on, and the Bytes branch takes data that did
  // arrive in memory.
  auto opened = PropertyContext::open(pst, object.bid_data, object.bid_sub, kDeferred, item_read.bytes);
  if (failed_on_disk(opened)) return std::unexpected(opened.error());
  if (!opened) {
    attachment.content =
        content::Unreadable{fmt::format("attachment object 0x{}: {}", hex(object_nid), opened.error().text)};
    return attachment;
  }
  const PropertyContext& pc = *opened;
  // The attachment's own code page wins; the message's is the fallback for attachments that state
  // none.
  const auto cp = pc.code_page() ? pc.code_page() : item_code_page;
  attachment.method = AttachMethod::from_stored(pc.get_int(tag::PR_ATTACH_METHOD));
  // Plain bytes and deferred blocks become an OleObject for this method and a File for every other
  // one.
  const bool storage = attachment.method.kind == AttachMethod::Kind::Storage;

  const PropValue* data = pc.find(tag::PR_ATTACH_DATA);
  if (data == nullptr) {
    // For a by-reference attachment, missing data is the normal case. The long path is preferred
    // to the short one, and with neither the content is still a Reference, only without a path.
    if (attachment.method.is_by_reference()) {
      auto path = text_of(pc, tag::PR_ATTACH_LONG_PATHNAME, cp);
      if (!path) path = text_of(pc, tag::PR_ATTACH_PATHNAME, cp);
      attachment.content = content::Reference{std::move(path)};
    } else {
      attachment.content = content::Missing{"no attachment data property"};
    }
  } else if (const auto* bytes = data->get_if<PropValue::Bytes>()) {
    const auto size = static_cast<std::uint64_t>(bytes->bytes.size());
    if (storage) {
      attachment.content = content::OleObject{InMemory{bytes->bytes}, size};
    } else {
      attachment.content = content::File{InMemory{bytes->bytes}, size};
    }
  } else if (const auto* deferred = data->get_if<PropValue::Deferred>()) {
    if (storage) {
      attachment.content = content::OleObject{NodeData{deferred->bid_data}, deferred->size};
    } else {
      attachment.content = content::File{NodeData{deferred->bid_data}, deferred->size};
    }
  } else if (const auto* object_value = data->get_if<PropValue::Object>()) {
    // The tree passed is the attachment's own, not the message's, because the object's nid is
    // looked up among the attachment's subnodes.
    auto content = object_content(pst, named, attachment.method, object_value->nid, object.bid_sub, item_nid, depth,
                                  item_read, warnings);
    if (!content) return std::unexpected(std::move(content.error()));
    attachment.content = std::move(*content);
  } else if (const auto* missing = data->get_if<PropValue::MissingSubnode>()) {
    attachment.content = content::Missing{fmt::format("attachment data subnode 0x{} is missing", hex(missing->nid))};
  } else if (const auto* unreadable = data->get_if<PropValue::Unreadable>()) {
    attachment.content = content::Unreadable{unreadable->reason};
  } else {
    attachment.content = content::Unreadable{fmt::format("unexpected attachment data type: {}", data->debug_text())};
  }

  // These are read whatever became of the content, so an attachment whose data is Missing or
  // Unreadable can still be shown with its name.
  attachment.long_filename = text_of(pc, tag::PR_ATTACH_LONG_FILENAME, cp);
  attachment.filename = text_of(pc, tag::PR_ATTACH_FILENAME, cp);
  attachment.display_name_property = text_of(pc, tag::PR_DISPLAY_NAME, cp);
  attachment.extension = text_of(pc, tag::PR_ATTACH_EXTENSION, cp);
  attachment.mime_tag = text_of(pc, tag::PR_ATTACH_MIME_TAG, cp);
  attachment.content_id = text_of(pc, tag::PR_ATTACH_CONTENT_ID, cp);
  attachment.content_location = text_of(pc, tag::PR_ATTACH_CONTENT_LOCATION, cp);
  attachment.flags = pc.get_int(tag::PR_ATTACH_FLAGS);
  attachment.hidden = pc.get_bool(tag::PR_ATTACHMENT_HIDDEN);
  attachment.rendering_position = pc.get_int(tag::PR_RENDERING_POSITION);
  attachment.size = pc.get_int(tag::PR_ATTACH_SIZE);
  return attachment;
}

/// Reads the attachments into `record`; fails only with an I/O error.
pff::ReadResult<void> read_attachments(pff::PstFile& pst, const NamedIds& named,
                                       const pff::ReadResult<pff::SubnodeMap>& map, MessageRecord& record,
                                       ItemRead& item_read) {
  if (failed_on_disk(map)) return std::unexpected(map.error());
  // The tree arrives as a result, not as a map, so that a damaged one costs the message its
  // attachments and a warning but none of its other fields.
  if (!map) {
    record.warnings.push_back(
        fmt::format("subnode tree unreadable; attachments cannot be enumerated: {}", map.error().text));
    return {};
  }
  std::vector<std::pair<std::uint32_t, pff::SubnodeRef>> objects;
  std::optional<std::pair<std::uint32_t, pff::SubnodeRef>> table;
  for (const auto& [nid, ref] : *map) {
    // The low five bits of a nid give its type: 0x8025 & 0x1F is 0x05, an attachment object, and
    // 0x671 & 0x1F is 0x11, an attachment table.
    if ((nid & 0x1F) == kAttachmentObjectType) objects.emplace_back(nid, ref);
    // Of several attachment tables the lowest nid is taken, so results never hang on hash order.
    if ((nid & 0x1F) == kAttachmentTableType && (!table || nid < table->first)) table.emplace(nid, ref);
  }
  // Sorting by nid fixes each attachment's index, the order of the warnings and which attached
  // messages are reached before the count runs out. The map's own order would let these differ
  // between runs.
  std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The table serves as a cross-check only. Attachments come from the objects found above, so an
  // absent table is passed over in silence, and an unreadable or disagreeing one adds a warning
  // without changing the list.
  if (table) {
    auto opened = pff::TableContext::open(pst, table->second.bid_data, table->second.bid_sub, item_read.bytes);
    if (failed_on_disk(opened)) return std::unexpected(opened.error());
    if (!opened) {
      record.warnings.push_back(fmt::format("attachment table unreadable: {}", opened.error().text));
    } else if (opened->rows.size() != objects.size()) {
      record.warnings.push_back(fmt::format("attachment table lists {} attachments but {} attachment objects exist",
                                            opened->rows.size(), objects.size()));
    }
  }
  record.attachments.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto attachment = read_attachment(pst, named, objects[i].first, objects[i].second, i, record.code_page, record.nid,
                                      record.depth, item_read, record.warnings);
    // Only a disk error arrives here, and it discards the attachments read so far together with
    // the record.
    if (!attachment) return std::unexpected(std::move(attachment.error()));
    record.attachments.push_back(std::move(*attachment));
  }
  return {};
}

// Fills the record in an order that matters: the code page before any text, the subnode tree
// before recipients and attachments, the message class before the details that depend on the kind.
// A failure to open the context is returned unchanged. object_content makes it Unreadable content
// unless it is a disk error, while read_message passes it to its caller.
pff::ReadResult<MessageRecord> read_message_within(pff::PstFile& pst, const NamedIds& named, std::uint64_t bid_data,
                                                   std::uint64_t bid_sub, std::uint32_t nid, std::uint64_t depth,
                                                   ItemRead& item_read) {
  auto opened = PropertyContext::open(pst, bid_data, bid_sub, {}, item_read.bytes);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const PropertyContext& pc = *opened;
  MessageRecord record;
  record.nid = nid;
  record.depth = depth;
  record.code_page = pc.code_page();
  const auto cp = record.code_page;

  check_body_properties(pc, record.warnings);
  if (cp && !text::encoding_for_code_page(*cp)) {
    record.warnings.push_back(fmt::format("unknown code page {}; 8-bit strings decoded as windows-1252", *cp));
  }
  // Recipients and attachments both start from the message's subnode tree: read it once.
  const auto subnodes = pst.read_subnode_tree(bid_sub);
  if (failed_on_disk(subnodes)) return std::unexpected(subnodes.error());
  // A failed tree read is carried over as the error of the recipient rows, so both faults share
  // the warning below. A damaged tree thus leaves two warnings, this one and the one from
  // read_attachments.
  auto rows = subnodes ? pff::read_recipient_table(pst, *subnodes, cp, item_read.bytes)
                       : pff::ReadResult<std::vector<pff::RecipientRow>>(std::unexpected(subnodes.error()));
  if (failed_on_disk(rows)) return std::unexpected(rows.error());
  if (rows) {
    record.recipients = read_recipients(*rows);
  } else {
    record.warnings.push_back(fmt::format("recipient table could not be read: {}", rows.error().text));
  }
  record.bodies.html = html_bytes(pc, cp);
  if (auto rtf = pc.get_bytes(tag::PR_RTF_COMPRESSED); rtf && !rtf->empty()) {
    record.bodies.rtf_compressed = std::vector<std::uint8_t>(rtf->begin(), rtf->end());
  }
  // True exactly when compressed bytes were kept; an empty property leaves it false.
  record.bodies.has_rtf = record.bodies.rtf_compressed.has_value();
  record.bodies.body = text_of(pc, tag::PR_BODY, cp);
  record.bodies.rtf_in_sync = pc.get_bool(tag::PR_RTF_IN_SYNC);
  record.bodies.native_body = pc.get_int(tag::PR_NATIVE_BODY_INFO);
  record.message_class = text_of(pc, tag::PR_MESSAGE_CLASS, cp);
  record.kind = message_kind(record.message_class);
  record.details = kind_details(record.kind, pc, named, cp);

  // The message must be on the list while its attachments are read, or a loop back to it would go
  // unnoticed. The pop stands before the error check, so the list is balanced on both outcomes.
  item_read.ancestors.push_back(pff::bid_key(bid_data));
  auto attachments = read_attachments(pst, named, subnodes, record, item_read);
  item_read.ancestors.pop_back();
  if (!attachments) return std::unexpected(std::move(attachments.error()));

  if (auto subject = pc.get_string(tag::PR_SUBJECT, cp); subject && !subject->text.empty()) {
    // The stripped subject is a view into text that ends with this if statement, hence the copy
    // into a string.
    record.subject = std::string(pff::strip_subject_prefix(subject->text));
  }
  record.sender = read_address(pc, cp, tag::PR_SENDER_NAME, tag::PR_SENDER_ADDRTYPE, tag::PR_SENDER_EMAIL_ADDRESS,
                               tag::PR_SENDER_SMTP_ADDRESS);
  record.sent_representing =
      read_address(pc, cp, tag::PR_SENT_REPRESENTING_NAME, tag::PR_SENT_REPRESENTING_ADDRTYPE,
                   tag::PR_SENT_REPRESENTING_EMAIL_ADDRESS, tag::PR_SENT_REPRESENTING_SMTP_ADDRESS);
  record.display_to = text_of(pc, tag::PR_DISPLAY_TO, cp);
  record.display_cc = text_of(pc, tag::PR_DISPLAY_CC, cp);
  record.display_bcc = text_of(pc, tag::PR_DISPLAY_BCC, cp);
  record.submit_time = pc.get_time(tag::PR_CLIENT_SUBMIT_TIME);
  record.delivery_time = pc.get_time(tag::PR_MESSAGE_DELIVERY_TIME);
  record.internet_message_id = text_of(pc, tag::PR_INTERNET_MESSAGE_ID, cp);
  record.in_reply_to = text_of(pc, tag::PR_IN_REPLY_TO_ID, cp);
  record.references = text_of(pc, tag::PR_INTERNET_REFERENCES, cp);
  record.transport_headers = text_of(pc, tag::PR_TRANSPORT_MESSAGE_HEADERS, cp);
  return record;
}

}  // namespace

// The SMTP address has no field of its own here: it goes into usable_address with the e-mail
// address and its type, and it counts towards presence. An address type alone is not enough, so a
// party with nothing else set gives nullopt.
std::optional<Address> read_address(const PropertyContext& pc, std::optional<std::uint32_t> default_code_page,
                                    std::uint16_t name_id, std::uint16_t address_type_id,
                                    std::uint16_t email_address_id, std::uint16_t smtp_address_id) {
  Address address;
  address.name = text_of(pc, name_id, default_code_page);
  address.address_type = text_of(pc, address_type_id, default_code_page);
  address.email_address = text_of(pc, email_address_id, default_code_page);
  const auto smtp = text_of(pc, smtp_address_id, default_code_page);
  address.address = usable_address(smtp, address.email_address, address.address_type);
  if (!address.name && !address.email_address && !smtp) return std::nullopt;
  return address;
}

pff::ReadResult<MessageRecord> read_message(pff::PstFile& pst, const NamedIds& named_ids, std::uint64_t bid_data,
                                            std::uint64_t bid_sub, std::uint32_t nid, std::uint64_t depth) {
  // Created anew for each call, so the budget, the count and the ancestors of one item never
  // affect the next.
  ItemRead item_read(pst);
  auto record = read_message_within(pst, named_ids, bid_data, bid_sub, nid, depth, item_read);
  // The budget is shared with the attached messages, so values refused inside them are counted
  // here too and reported once, on the outermost record.
  if (record && item_read.bytes.refused() > 0) {
    record->warnings.push_back(
        fmt::format("{} values were not read: with them the item would copy more than the {} bytes the file can hold",
                    item_read.bytes.refused(), item_read.bytes.limit()));
  }
  return record;
}

}  // namespace archive
