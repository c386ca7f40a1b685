// index_doc.hpp - one item as the search index stores it, and how it is drawn from the item.
//
// The indexer reads each item once and turns it into an `IndexDoc`: the few fields that a search
// result row shows (the `docs` row) and the five texts that the full-text table indexes. Building
// a document never fails: whatever the item lacks leaves its text empty.
//
//   const service::IndexDoc doc = service::build_index_doc(record, folder_nid, "Inbox/Projects");
//   batch.push_back(doc);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/source/item_kind.hpp"
#include "archive/source/message_record.hpp"

namespace service {

/// One document waiting in the indexer's batch. Texts are UTF-8; joined texts are separated by
/// single blanks.
struct IndexDoc {
  /// The item's node id.
  std::uint32_t nid = 0;
  /// Node id of the item's folder; 0 when it has none.
  std::uint32_t folder = 0;
  /// The folder's names joined with "/", as the caller gave it (lower-cased only when written);
  /// empty when the folder is not known.
  std::string folder_path;
  archive::ItemKind kind = archive::ItemKind::Other;
  /// The subject; empty when the item has none.
  std::string subject;
  /// Display form of the sender (`index_sender`).
  std::string sender;
  /// Milliseconds since 1970-01-01 00:00 UTC (`index_date`).
  std::optional<std::int64_t> date;
  /// True when the item has at least one direct attachment of any kind.
  bool has_att = false;
  /// `party_text` of the sender and then of the sent-representing party.
  std::string sender_text;
  /// `party_text` of each recipient, then the display To, Cc and Bcc texts.
  std::string recipients;
  /// The body as plain text, at most 65536 bytes (`index_body_text`).
  std::string body;
  /// `attachment_index_name` of each direct attachment that has one.
  std::string attachments;

  friend bool operator==(const IndexDoc&, const IndexDoc&) = default;
};

/// service::build_index_doc
///
/// The document of `item`, with `folder` and `folder_path` from the caller. Never fails.
[[nodiscard]] IndexDoc build_index_doc(const archive::MessageRecord& item, std::uint32_t folder,
                                       std::string_view folder_path);

/// The searchable text of a party or a recipient's mailbox: its name, then its SMTP address or,
/// when that is absent, its e-mail address; those present, joined with a blank. Empty when none is.
[[nodiscard]] std::string party_text(const archive::Address& party);

/// The sender as a result row shows it: of the sent-representing party when the item has one,
/// else of the sender, the name, else the SMTP address, else empty.
[[nodiscard]] std::string index_sender(const archive::MessageRecord& item);

/// The item's date: its submit time when present, else its delivery time; nothing when neither
/// is present or the chosen time is 0 (a submit time of 0 wins over a delivery time).
[[nodiscard]] std::optional<std::int64_t> index_date(const archive::MessageRecord& item);

/// A FILETIME (100-nanosecond steps since 1601-01-01 UTC, read as signed) in milliseconds since
/// 1970-01-01 UTC, by integer division.
[[nodiscard]] std::int64_t filetime_to_epoch_ms(std::int64_t filetime) noexcept;

}  // namespace service
