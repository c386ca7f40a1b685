// message_draft.hpp - what a test says about one message: its header properties, parties,
// bodies, recipients and attachments (attached messages nest), plus hooks for damage.
//
// Every field is optional; an absent field writes no property. `extra` properties are written
// after the named fields, so a test can add a property the fields do not cover or store one of
// them a second, odd way (a verbatim reference to a subnode that is not there).
//
//   MessageDraft mail{.message_class = "IPM.Note", .subject = "Hello"};
//   mail.recipients.push_back({.type = 1, .display_name = "Ann", .smtp = "ann@example.com"});
//   mail.attachments.push_back(AttachmentDraft::file("a.txt", bytes));
//   write_message(builder, {.nid = item, .nid_parent = folder}, mail);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pst_writer/block_format.hpp"
#include "pst_writer/bytes.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::messaging {

/// Four texts of a party; the message's own ids are chosen by where it is used.
struct AddressDraft {
  std::optional<std::string> name;
  std::optional<std::string> address_type;
  std::optional<std::string> email;
  std::optional<std::string> smtp;
};

/// How PR_HTML is stored.
enum class HtmlStorage { Binary, String8, Unicode };
struct HtmlDraft {
  std::string text;  // bytes for Binary and String8, UTF-8 for Unicode
  HtmlStorage storage = HtmlStorage::Binary;
};

/// One row of the recipient table; an absent field leaves its cell empty.
struct RecipientDraft {
  std::optional<std::int32_t> type;
  std::optional<std::string> display_name;
  std::optional<std::string> address_type;
  std::optional<std::string> email;
  std::optional<std::string> smtp;
};

struct MessageDraft;

namespace attachment_data {
/// PR_ATTACH_DATA as binary, in the attachment's heap or in a subnode of its own.
struct Binary {
  Bytes bytes;
  ltp::Placement placement = ltp::Placement::Auto;
};
/// PR_ATTACH_DATA as an object: a subnode of the attachment holding a message context.
struct Embedded {
  std::shared_ptr<const MessageDraft> message;
};
/// PR_ATTACH_DATA as an object: a subnode of the attachment holding these bytes as its data
/// (an OLE storage, say).
struct Storage {
  Bytes bytes;
};
/// PR_ATTACH_DATA as an object whose subnode points at a message written further up: 0 is the
/// message that holds the attachment, 1 its parent, and so on. Only the data block is reused.
struct LoopBack {
  unsigned levels_up = 0;
};
/// PR_ATTACH_DATA as an object naming subnode `nid`, which the attachment does not have.
struct DanglingObject {
  std::uint32_t nid = 0;
};
}  // namespace attachment_data

using AttachmentData =
    std::variant<std::monostate, attachment_data::Binary, attachment_data::Embedded, attachment_data::Storage,
                 attachment_data::LoopBack, attachment_data::DanglingObject>;

struct AttachmentDraft {
  std::optional<std::int32_t> method;
  AttachmentData data;  // monostate: no PR_ATTACH_DATA
  std::optional<std::string> long_filename;
  std::optional<std::string> filename;
  std::optional<std::string> display_name;
  std::optional<std::string> extension;
  std::optional<std::string> mime_tag;
  std::optional<std::string> content_id;
  std::optional<std::string> content_location;
  std::optional<std::string> pathname;
  std::optional<std::string> long_pathname;
  std::optional<std::int32_t> flags;
  std::optional<std::int32_t> rendering_position;
  std::optional<std::int32_t> size;
  std::optional<bool> hidden;
  std::vector<ltp::Property> extra;
  /// Damage: the attachment object's data is this instead of a property context.
  std::optional<Bytes> broken_context;

  /// A by-value file with a long file name.
  [[nodiscard]] static AttachmentDraft file(std::string name, Bytes bytes,
                                            ltp::Placement placement = ltp::Placement::Auto);
  /// An attached message.
  [[nodiscard]] static AttachmentDraft message(MessageDraft inner);
};

struct MessageDraft {
  std::optional<std::string> message_class;
  std::optional<std::string> subject;  // stored as given: add the prefix marker yourself
  AddressDraft sender;
  AddressDraft sent_representing;
  std::optional<std::string> display_to;
  std::optional<std::string> display_cc;
  std::optional<std::string> display_bcc;
  std::optional<std::uint64_t> submit_time;
  std::optional<std::uint64_t> delivery_time;
  std::optional<std::string> internet_message_id;
  std::optional<std::string> in_reply_to;
  std::optional<std::string> references;
  std::optional<std::string> transport_headers;
  std::optional<std::string> body;
  std::optional<HtmlDraft> html;
  std::optional<Bytes> rtf_compressed;
  std::optional<bool> rtf_in_sync;
  std::optional<std::int32_t> native_body;
  std::optional<std::int32_t> message_code_page;
  std::optional<std::int32_t> internet_code_page;
  std::vector<ltp::Property> extra;

  std::vector<RecipientDraft> recipients;
  /// False: no recipient table subnode at all.
  bool recipient_table = true;
  std::vector<AttachmentDraft> attachments;
  /// False: no attachment table subnode; else it gets `attachment_table_rows` rows, by default
  /// one per attachment object (those of `attachments` and `extra_attachment_objects`).
  bool attachment_table = true;
  std::optional<std::size_t> attachment_table_rows;
  /// Attachment objects laid down as they are (nids of type 0x05 with chosen blocks).
  std::vector<SubnodeEntry> extra_attachment_objects;
  /// Any further subnodes of the message.
  std::vector<SubnodeEntry> extra_subnodes;
  /// True: the message node gets no subnode tree at all (bid_sub 0), whatever the lists say.
  bool no_subnodes = false;
};

}  // namespace pst_writer::messaging
