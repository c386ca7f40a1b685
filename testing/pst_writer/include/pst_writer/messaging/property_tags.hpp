// property_tags.hpp - the property tags the messaging layer writes (the reader's own list) and the
// subnode ids and attachment methods it lays out.
#pragma once

#include <cstdint>

#include "pff/property_tags.hpp"

namespace pst_writer::messaging {

/// The property tags, as the reader names them.
namespace tag = pff::tag;

}  // namespace pst_writer::messaging

namespace pst_writer::messaging {

/// Subnode ids a message keeps its tables under.
inline constexpr std::uint32_t kRecipientTableNid = 0x692;
inline constexpr std::uint32_t kAttachmentTableNid = 0x671;
/// Node type of attachment objects among a message's subnodes.
inline constexpr std::uint32_t kAttachmentNidType = 0x05;

/// PR_ATTACH_METHOD values.
namespace attach_method {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kByValue = 1;
inline constexpr std::int32_t kByReference = 2;
inline constexpr std::int32_t kByReferenceResolve = 3;
inline constexpr std::int32_t kByReferenceOnly = 4;
inline constexpr std::int32_t kEmbeddedMessage = 5;
inline constexpr std::int32_t kStorage = 6;
inline constexpr std::int32_t kByWebReference = 7;
}  // namespace attach_method

}  // namespace pst_writer::messaging
