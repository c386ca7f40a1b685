// listing_row.cpp - reading a listing row from summary properties.
#include "service/listing/listing_row.hpp"

#include <array>

#include "archive/mime/item_time.hpp"
#include "archive/source/summary_properties.hpp"

namespace service {
namespace {

namespace tag = archive::summary_tag;

/// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochMillis = 11'644'473'600'000;
constexpr std::uint64_t kTicksPerMilli = 10'000;

/// The first text present among the sender's display names and addresses, in this order.
constexpr std::array<std::uint16_t, 4> kFromTags{tag::PR_SENT_REPRESENTING_NAME, tag::PR_SENDER_NAME,
                                                 tag::PR_SENT_REPRESENTING_EMAIL_ADDRESS, tag::PR_SENDER_EMAIL_ADDRESS};

}  // namespace

ListingRow read_listing_row(std::uint32_t nid, const archive::PropertySource& properties) {
  ListingRow row;
  row.nid = nid;
  const std::optional<std::string> message_class = properties.text(tag::PR_MESSAGE_CLASS);
  row.kind = archive::message_kind(message_class ? std::optional<std::string_view>(*message_class) : std::nullopt);

  // The submit time wins whenever it is there, even as 0, which then means no time at all.
  std::optional<std::uint64_t> time = properties.time(tag::PR_CLIENT_SUBMIT_TIME);
  if (!time) time = properties.time(tag::PR_MESSAGE_DELIVERY_TIME);
  if (time && *time != 0) {
    // Divided on the unsigned value, any FILETIME fits after the division.
    row.sort_time = static_cast<std::int64_t>(*time / kTicksPerMilli) - kUnixEpochMillis;
    row.date = archive::format_iso_utc(static_cast<std::int64_t>(*time));
  }

  if (const auto subject = properties.text(tag::PR_SUBJECT)) {
    row.subject = std::string(archive::strip_subject_prefix(*subject));
  }
  for (const std::uint16_t id : kFromTags) {
    if (auto from = properties.text(id)) {
      row.from = std::move(*from);
      break;
    }
  }
  const std::optional<std::int64_t> flags = properties.integer(tag::PR_MESSAGE_FLAGS);
  row.has_attachments = flags && (*flags & archive::MSGFLAG_HASATTACH) != 0;
  if (const auto size = properties.integer(tag::PR_MESSAGE_SIZE); size && *size >= 0) {
    row.size = static_cast<std::uint64_t>(*size);
  }
  return row;
}

ListingRow unreadable_listing_row(std::uint32_t nid) {
  ListingRow row;
  row.nid = nid;
  row.subject = std::string(kUnreadableItemSubject);
  row.kind = archive::ItemKind::Other;
  return row;
}

}  // namespace service
