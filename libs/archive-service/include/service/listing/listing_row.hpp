// listing_row.hpp - one item of a folder listing: the handful of summary properties the message
// list shows, read from a contents-table row or from the item's own properties alike.
//
//   const service::ListingRow row = service::read_listing_row(row_id, contents_row);
//   if (row.date) show(*row.date);  // "2024-03-01T09:30:00Z"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/source/item_kind.hpp"
#include "archive/source/property_source.hpp"
#include "archive/source/summary_properties.hpp"

namespace service {

/// The subject of an item whose own properties could not be opened.
inline constexpr std::string_view kUnreadableItemSubject = "(this item could not be read)";

struct ListingRow {
  /// Milliseconds since 1970-01-01 UTC; absent when the item has no usable time.
  std::optional<std::int64_t> sort_time;
  /// Bytes, as the item states them.
  std::optional<std::uint64_t> size;
  std::string subject;
  std::string from;
  /// The sort time as "YYYY-MM-DDTHH:MM:SSZ".
  std::optional<std::string> date;
  std::uint32_t nid = 0;
  bool has_attachments = false;
  archive::ItemKind kind = archive::ItemKind::Email;

  friend bool operator==(const ListingRow&, const ListingRow&) = default;
};

/// Every id `read_listing_row` reads: a listing that opens an item for its row needs no other.
inline constexpr std::array<std::uint16_t, 10> kListingRowIds{archive::summary_tag::PR_MESSAGE_CLASS,
                                                              archive::summary_tag::PR_CLIENT_SUBMIT_TIME,
                                                              archive::summary_tag::PR_MESSAGE_DELIVERY_TIME,
                                                              archive::summary_tag::PR_SUBJECT,
                                                              archive::summary_tag::PR_SENT_REPRESENTING_NAME,
                                                              archive::summary_tag::PR_SENDER_NAME,
                                                              archive::summary_tag::PR_SENT_REPRESENTING_EMAIL_ADDRESS,
                                                              archive::summary_tag::PR_SENDER_EMAIL_ADDRESS,
                                                              archive::summary_tag::PR_MESSAGE_FLAGS,
                                                              archive::summary_tag::PR_MESSAGE_SIZE};

/// The row of item `nid` from its summary properties in `properties`: kind from the message
/// class, time from the submit time or else the delivery time (none when the chosen one is 0),
/// subject without its marker, sender from the first of four names and addresses present,
/// the has-attachments flag and the size when not negative. Never fails: what is missing or
/// wrongly typed falls back to empty texts and absent values.
[[nodiscard]] ListingRow read_listing_row(std::uint32_t nid, const archive::PropertySource& properties);

/// The row that stands for item `nid` when its properties cannot be opened: kind `other`, the
/// fixed subject, nothing else.
[[nodiscard]] ListingRow unreadable_listing_row(std::uint32_t nid);

}  // namespace service
