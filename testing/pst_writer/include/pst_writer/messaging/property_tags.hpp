// property_tags.hpp - the property ids the messaging layer writes, named as the format names them.
#pragma once

#include <cstdint>

namespace pst_writer::messaging::tag {

// Store and folders.
inline constexpr std::uint16_t kDisplayName = 0x3001;
inline constexpr std::uint16_t kContainerClass = 0x3613;
inline constexpr std::uint16_t kContentCount = 0x3602;
inline constexpr std::uint16_t kContentUnreadCount = 0x3603;
inline constexpr std::uint16_t kSubfolders = 0x360A;
inline constexpr std::uint16_t kIpmSubtreeEntryId = 0x35E0;
inline constexpr std::uint16_t kRecordKey = 0x0FF9;

// Messages.
inline constexpr std::uint16_t kMessageClass = 0x001A;
inline constexpr std::uint16_t kSubject = 0x0037;
inline constexpr std::uint16_t kClientSubmitTime = 0x0039;
inline constexpr std::uint16_t kSentRepresentingName = 0x0042;
inline constexpr std::uint16_t kSentRepresentingAddrType = 0x0064;
inline constexpr std::uint16_t kSentRepresentingEmail = 0x0065;
inline constexpr std::uint16_t kTransportHeaders = 0x007D;
inline constexpr std::uint16_t kSenderName = 0x0C1A;
inline constexpr std::uint16_t kSenderAddrType = 0x0C1E;
inline constexpr std::uint16_t kSenderEmail = 0x0C1F;
inline constexpr std::uint16_t kDisplayBcc = 0x0E02;
inline constexpr std::uint16_t kDisplayCc = 0x0E03;
inline constexpr std::uint16_t kDisplayTo = 0x0E04;
inline constexpr std::uint16_t kDeliveryTime = 0x0E06;
inline constexpr std::uint16_t kMessageFlags = 0x0E07;
inline constexpr std::uint16_t kMessageSize = 0x0E08;
inline constexpr std::uint16_t kRtfInSync = 0x0E1F;
inline constexpr std::uint16_t kBody = 0x1000;
inline constexpr std::uint16_t kRtfCompressed = 0x1009;
inline constexpr std::uint16_t kHtml = 0x1013;
inline constexpr std::uint16_t kNativeBody = 0x1016;
inline constexpr std::uint16_t kInternetMessageId = 0x1035;
inline constexpr std::uint16_t kInternetReferences = 0x1039;
inline constexpr std::uint16_t kInReplyTo = 0x1042;
inline constexpr std::uint16_t kInternetCodePage = 0x3FDE;
inline constexpr std::uint16_t kMessageCodePage = 0x3FFD;
inline constexpr std::uint16_t kSenderSmtp = 0x5D01;
inline constexpr std::uint16_t kSentRepresentingSmtp = 0x5D02;

// Contacts.
inline constexpr std::uint16_t kBusinessPhone = 0x3A08;
inline constexpr std::uint16_t kHomePhone = 0x3A09;
inline constexpr std::uint16_t kCompanyName = 0x3A16;
inline constexpr std::uint16_t kTitle = 0x3A17;
inline constexpr std::uint16_t kMobilePhone = 0x3A1C;
inline constexpr std::uint16_t kBusinessFax = 0x3A24;

// Recipient rows.
inline constexpr std::uint16_t kRecipientType = 0x0C15;
inline constexpr std::uint16_t kAddrType = 0x3002;
inline constexpr std::uint16_t kEmailAddress = 0x3003;
inline constexpr std::uint16_t kSmtpAddress = 0x39FE;
inline constexpr std::uint16_t kRowId = 0x3000;

// Attachments.
inline constexpr std::uint16_t kAttachSize = 0x0E20;
inline constexpr std::uint16_t kAttachNumber = 0x0E21;
inline constexpr std::uint16_t kAttachData = 0x3701;
inline constexpr std::uint16_t kAttachExtension = 0x3703;
inline constexpr std::uint16_t kAttachFilename = 0x3704;
inline constexpr std::uint16_t kAttachMethod = 0x3705;
inline constexpr std::uint16_t kAttachLongFilename = 0x3707;
inline constexpr std::uint16_t kAttachPathname = 0x3708;
inline constexpr std::uint16_t kRenderingPosition = 0x370B;
inline constexpr std::uint16_t kAttachLongPathname = 0x370D;
inline constexpr std::uint16_t kAttachMimeTag = 0x370E;
inline constexpr std::uint16_t kAttachContentId = 0x3712;
inline constexpr std::uint16_t kAttachContentLocation = 0x3713;
inline constexpr std::uint16_t kAttachFlags = 0x3714;
inline constexpr std::uint16_t kAttachmentHidden = 0x7FFE;

}  // namespace pst_writer::messaging::tag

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
