// message_page.hpp - one page of a folder's message list as the page receives it: a slice of
// the folder's listing, each row named by the ids the page passes back later.
//
// Plain records; the bridge writes them as JSON, with the keys noted beside each field and in
// the order the fields are declared.
//
//   const service::MessageRow row = service::message_row(generation, folder_nid, listing.rows[0]);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/source/item_kind.hpp"
#include "service/listing/listing_row.hpp"

namespace service {

struct MessageRow {
  std::string id;                                     // "id": the item's id, generation and node id
  std::string folder_id;                              // "folderId": the folder's id, formed again
  archive::ItemKind kind = archive::ItemKind::Email;  // "kind"
  std::string subject;                                // "subject"
  std::string from;                                   // "from"
  std::optional<std::string> date;                    // "date": null when absent
  bool has_attachments = false;                       // "hasAttachments"
  std::optional<std::uint64_t> size_bytes;            // "sizeBytes": null when absent

  friend bool operator==(const MessageRow&, const MessageRow&) = default;
};

struct MessagePage {
  std::string folder_id;         // "folderId": the folder id text exactly as the caller passed it
  std::uint64_t total = 0;       // "total": rows in the folder's listing
  std::uint64_t offset = 0;      // "offset": the start actually used, at most `total`
  std::vector<MessageRow> rows;  // "rows"
};

/// The page's row for `row` of folder `folder_nid`, with both ids in generation `generation`.
[[nodiscard]] MessageRow message_row(std::uint64_t generation, std::uint32_t folder_nid, const ListingRow& row);

}  // namespace service
