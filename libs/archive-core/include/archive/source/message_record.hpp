// message_record.hpp - one item read whole: identity, parties, recipients, bodies, kind values,
// attachments with attached messages, and the warnings reading it produced.
//
// A record owns everything in it, attached messages included, so it is a tree of at most 17
// levels; copying a record copies the whole tree. `NodeData` is a block id, meaningful only
// while the file it was read from is open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "archive/source/body_parts.hpp"
#include "archive/source/item_kind.hpp"

namespace archive {

/// A value held through a pointer but copied deeply, for the recursive attached message.
template <typename T>
class Boxed {
 public:
  explicit Boxed(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  // Defined below MessageRecord: a destructor defaulted here would be instantiated where
  // Attachment's members are, while MessageRecord is still incomplete (clang does so).
  Boxed& operator=(Boxed&&) noexcept;
  ~Boxed();

  [[nodiscard]] const T& operator*() const noexcept { return *ptr_; }
  [[nodiscard]] T& operator*() noexcept { return *ptr_; }
  [[nodiscard]] const T* operator->() const noexcept { return ptr_.get(); }
  [[nodiscard]] T* operator->() noexcept { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

/// A sender, sent-representing party or recipient mailbox.
struct Address {
  std::optional<std::string> name;
  /// The usable address: the SMTP address, else the e-mail address when its type is SMTP or it
  /// contains '@'.
  std::optional<std::string> address;
  std::optional<std::string> address_type;
  std::optional<std::string> email_address;
  friend bool operator==(const Address&, const Address&) = default;
};

struct RecipientType {
  enum class Kind { To, Cc, Bcc, Other };
  Kind kind = Kind::To;
  std::int64_t value = 1;  // the stored PR_RECIPIENT_TYPE
  [[nodiscard]] static RecipientType from_stored(std::int64_t stored) noexcept;
  friend bool operator==(const RecipientType&, const RecipientType&) = default;
};

struct Recipient {
  RecipientType recipient_type;
  Address mailbox;
  friend bool operator==(const Recipient&, const Recipient&) = default;
};

struct AttachMethod {
  enum class Kind {
    MethodNone,
    ByValue,
    ByReference,
    ByReferenceResolve,
    ByReferenceOnly,
    EmbeddedMessage,
    Storage,
    ByWebReference,
    Absent,
    Other,
  };
  Kind kind = Kind::Absent;
  std::int64_t value = 0;  // the stored PR_ATTACH_METHOD (meaningful unless Absent)
  [[nodiscard]] static AttachMethod from_stored(std::optional<std::int64_t> stored) noexcept;
  [[nodiscard]] bool is_by_reference() const noexcept {
    return kind == Kind::ByReference || kind == Kind::ByReferenceResolve || kind == Kind::ByReferenceOnly ||
           kind == Kind::ByWebReference;
  }
  friend bool operator==(const AttachMethod&, const AttachMethod&) = default;
};

/// Where an attachment's bytes are: already in memory, or in a data node streamed later.
struct InMemory {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const InMemory&, const InMemory&) = default;
};
struct NodeData {
  std::uint64_t bid_data = 0;
  friend bool operator==(const NodeData&, const NodeData&) = default;
};
using AttachmentData = std::variant<InMemory, NodeData>;

struct MessageRecord;

namespace content {
struct File {
  AttachmentData data;
  std::uint64_t size = 0;
};
struct EmbeddedMessage {
  Boxed<MessageRecord> message;
};
struct OleObject {
  AttachmentData data;
  std::uint64_t size = 0;
};
struct Reference {
  std::optional<std::string> path;
};
struct Missing {
  std::string reason;
};
struct Unreadable {
  std::string reason;
};
}  // namespace content

using AttachmentContent = std::variant<content::File, content::EmbeddedMessage, content::OleObject, content::Reference,
                                       content::Missing, content::Unreadable>;

struct Attachment {
  std::uint64_t index = 0;
  AttachMethod method;
  AttachmentContent content = content::Missing{};
  std::optional<std::string> long_filename;
  std::optional<std::string> filename;
  std::optional<std::string> display_name_property;  // PR_DISPLAY_NAME
  std::optional<std::string> extension;
  std::optional<std::string> mime_tag;
  std::optional<std::string> content_id;
  std::optional<std::string> content_location;
  std::optional<std::int64_t> flags;
  std::optional<std::int64_t> rendering_position;
  std::optional<std::int64_t> size;  // what the attachment object declares
  std::optional<bool> hidden;

  /// The long file name, else the display name, else the file name.
  [[nodiscard]] std::optional<std::string> display_name() const;
};

struct ContactPhone {
  std::string label;
  std::string number;
  friend bool operator==(const ContactPhone&, const ContactPhone&) = default;
};

namespace details {
struct Appointment {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  std::optional<std::string> location;
  std::optional<bool> all_day;
  std::optional<bool> recurring;
  friend bool operator==(const Appointment&, const Appointment&) = default;
};
struct Contact {
  std::vector<std::string> emails;
  std::vector<ContactPhone> phones;
  std::optional<std::string> display_name;
  std::optional<std::string> company;
  std::optional<std::string> job_title;
  friend bool operator==(const Contact&, const Contact&) = default;
};
struct Task {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> due;
  std::optional<double> percent_complete;
  std::optional<bool> complete;
  friend bool operator==(const Task&, const Task&) = default;
};
struct DistributionList {
  std::vector<std::string> member_names;
  friend bool operator==(const DistributionList&, const DistributionList&) = default;
};
}  // namespace details

using KindDetails = std::variant<details::Appointment, details::Contact, details::Task, details::DistributionList>;

struct MessageRecord {
  std::uint32_t nid = 0;
  std::uint64_t depth = 0;
  std::vector<std::string> folder_path;
  std::optional<std::string> message_class;
  ItemKind kind = ItemKind::Email;
  std::optional<std::uint32_t> code_page;
  std::optional<std::string> subject;
  std::optional<Address> sender;
  std::optional<Address> sent_representing;
  std::vector<Recipient> recipients;
  std::optional<std::string> display_to;
  std::optional<std::string> display_cc;
  std::optional<std::string> display_bcc;
  std::optional<std::uint64_t> submit_time;
  std::optional<std::uint64_t> delivery_time;
  std::optional<std::string> internet_message_id;
  std::optional<std::string> in_reply_to;
  std::optional<std::string> references;
  std::optional<std::string> transport_headers;
  BodyParts bodies;
  std::optional<KindDetails> details;
  std::vector<Attachment> attachments;
  std::vector<std::string> warnings;

  /// A deep copy, attached messages included.
  [[nodiscard]] MessageRecord clone() const { return *this; }
};

template <typename T>
Boxed<T>& Boxed<T>::operator=(Boxed&&) noexcept = default;
template <typename T>
Boxed<T>::~Boxed() = default;

}  // namespace archive
