// read_message.hpp - reading one message object of a PST file into a MessageRecord; inside
// the model only (the layers above read items through ArchiveSource::read_item).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "archive/source/message_record.hpp"
#include "archive/source/named_ids.hpp"
#include "pff/property_context.hpp"
#include "pff/pst_file.hpp"
#include "pff/table_context.hpp"

namespace archive {

/// Attached messages are read to this depth; one more level is refused.
inline constexpr std::uint64_t kMaxEmbeddedDepth = 16;
/// Attached messages one top-level read may open in all, so that a crafted file whose attached
/// messages fan out cannot make one read grow exponentially within the depth limit.
inline constexpr std::size_t kMaxEmbeddedMessagesPerItem = 1000;

/// Reads the message object whose node has `bid_data` and `bid_sub`. Fails when the item's own
/// property context cannot be opened, and with an I/O error whenever a read anywhere in the
/// item fails on the disk (a record with parts missing for that reason is never returned);
/// every other fault becomes a warning, an absent field or one attachment's content. `nid` and
/// `depth` are stored as given.
[[nodiscard]] pff::ReadResult<MessageRecord> read_message(pff::PstFile& pst, const NamedIds& named_ids,
                                                          std::uint64_t bid_data, std::uint64_t bid_sub,
                                                          std::uint32_t nid, std::uint64_t depth);

/// The party named by four properties of `pc`; absent when name, e-mail address and SMTP
/// address are all absent.
[[nodiscard]] std::optional<Address> read_address(const pff::PropertyContext& pc,
                                                  std::optional<std::uint32_t> default_code_page, std::uint16_t name_id,
                                                  std::uint16_t address_type_id, std::uint16_t email_address_id,
                                                  std::uint16_t smtp_address_id);

/// One recipient per row, in row order.
[[nodiscard]] std::vector<Recipient> read_recipients(const std::vector<pff::RecipientRow>& rows);

/// The display names of the one-off entries of a contact group's member property.
[[nodiscard]] std::vector<std::string> one_off_member_names(std::span<const std::uint8_t> bytes);

/// The display name of one one-off entry identifier, or nothing.
[[nodiscard]] std::optional<std::string> one_off_display_name(std::span<const std::uint8_t> entry);

}  // namespace archive
