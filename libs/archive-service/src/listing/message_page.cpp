// message_page.cpp - turning a listing row into the page's row.
#include "service/listing/message_page.hpp"

#include "session/item_id.hpp"

namespace service {

MessageRow message_row(std::uint64_t generation, std::uint32_t folder_nid, const ListingRow& row) {
  return MessageRow{.id = format_item_id(generation, row.nid),
                    .folder_id = format_item_id(generation, folder_nid),
                    .kind = row.kind,
                    .subject = row.subject,
                    .from = row.from,
                    .date = row.date,
                    .has_attachments = row.has_attachments,
                    .size_bytes = row.size};
}

}  // namespace service
