// index_doc.cpp - the field rules of an index document.
#include "document/index_doc.hpp"

#include <initializer_list>

#include "document/attachment_index.hpp"
#include "document/index_body.hpp"

namespace service {
namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFiletimeEpochOffsetMs = 11644473600000;

// A stored text counts only when it is present and not empty.
[[nodiscard]] const std::string* text_of(const std::optional<std::string>& text) noexcept {
  // The pointer refers into the caller's optional, so it is valid only while that text lives
  // unchanged.
  return (text && !text->empty()) ? &*text : nullptr;
}

// Appends `piece` to `joined`, a blank between pieces; `first` tracks whether any piece came yet,
// so that empty pieces still take their place.
void join_piece(std::string& joined, bool& first, std::string_view piece) {
  // The flag decides, not whether `joined` is empty: the pieces "" and "a" give " a".
  if (!first) joined.push_back(' ');
  first = false;
  joined.append(piece);
}

}  // namespace

std::string party_text(const archive::Address& party) {
  std::string text;
  bool first = true;
  if (const std::string* name = text_of(party.name)) join_piece(text, first, *name);
  const std::string* address = text_of(party.address);
  // An empty SMTP address counts as absent here, so the e-mail address still gets its turn.
  if (address == nullptr) address = text_of(party.email_address);
  if (address != nullptr) join_piece(text, first, *address);
  return text;
}

std::string index_sender(const archive::MessageRecord& item) {
  // Presence alone decides: a sent-representing party without name or address gives an empty
  // result even when the sender has both.
  const std::optional<archive::Address>& party = item.sent_representing ? item.sent_representing : item.sender;
  if (!party) return {};
  if (const std::string* name = text_of(party->name)) return *name;
  // Unlike party_text, this does not fall back to `email_address`.
  if (const std::string* address = text_of(party->address)) return *address;
  return {};
}

// Dividing first brings both terms to milliseconds and keeps the subtraction far from overflow.
// For example, 116444736000000000 / 10000 is 11644473600000, which gives 0, the start of 1970.
std::int64_t filetime_to_epoch_ms(std::int64_t filetime) noexcept { return filetime / 10000 - kFiletimeEpochOffsetMs; }

std::optional<std::int64_t> index_date(const archive::MessageRecord& item) {
  const std::optional<std::uint64_t>& chosen = item.submit_time ? item.submit_time : item.delivery_time;
  if (!chosen || *chosen == 0) return std::nullopt;
  // FILETIMEs are signed; the record keeps the stored 64 bits unsigned.
  return filetime_to_epoch_ms(static_cast<std::int64_t>(*chosen));
}

IndexDoc build_index_doc(const archive::MessageRecord& item, std::uint32_t folder, std::string_view folder_path) {
  IndexDoc doc;
  doc.nid = item.nid;
  doc.folder = folder;
  doc.folder_path = folder_path;
  doc.kind = item.kind;
  if (item.subject) doc.subject = *item.subject;
  doc.sender = index_sender(item);
  doc.date = index_date(item);
  // This can be true while count_attachments gives 0, as for an item whose only attachment is a
  // link.
  doc.has_att = !item.attachments.empty();

  bool first = true;
  // A party that is present but has no texts still takes its place, so `sender_text` can begin or
  // end with a blank.
  for (const std::optional<archive::Address>* party : {&item.sender, &item.sent_representing}) {
    if (*party) join_piece(doc.sender_text, first, party_text(**party));
  }

  // Each joined field starts with a fresh flag; otherwise it would open with a stray blank.
  first = true;
  for (const archive::Recipient& recipient : item.recipients) {
    join_piece(doc.recipients, first, party_text(recipient.mailbox));
  }
  // Absent or empty display texts are skipped and add no blank, unlike recipients with no texts
  // above.
  for (const std::optional<std::string>* display : {&item.display_to, &item.display_cc, &item.display_bcc}) {
    if (const std::string* text = text_of(*display)) join_piece(doc.recipients, first, *text);
  }

  first = true;
  for (const archive::Attachment& attachment : item.attachments) {
    // Unnamed attachments leave no gap, because attachment_index_name turns an empty name into
    // nothing.
    if (const std::optional<std::string> name = attachment_index_name(attachment)) {
      join_piece(doc.attachments, first, *name);
    }
  }

  doc.body = index_body_text(item);
  return doc;
}

}  // namespace service
