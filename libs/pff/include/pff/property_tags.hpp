// property_tags.hpp - the property ids this project reads and writes, one name per id.
//
// The one list shared by the reader, the archive model and the test writer, so that what a
// test writes is what the model reads under the same name. Ids only: the 16-bit property id of
// a tag, without its type. Names are those the messaging documents give the tags.
#pragma once

#include <cstdint>

namespace pff::tag {

// Named-property map streams (node 0x61).
inline constexpr std::uint16_t PR_NAMEID_STREAM_GUID = 0x0002;
inline constexpr std::uint16_t PR_NAMEID_STREAM_ENTRY = 0x0003;
inline constexpr std::uint16_t PR_NAMEID_STREAM_STRING = 0x0004;

// Store and folders.
inline constexpr std::uint16_t PR_RECORD_KEY = 0x0FF9;
inline constexpr std::uint16_t PR_DISPLAY_NAME = 0x3001;
inline constexpr std::uint16_t PR_IPM_SUBTREE_ENTRYID = 0x35E0;
inline constexpr std::uint16_t PR_CONTENT_COUNT = 0x3602;
inline constexpr std::uint16_t PR_CONTENT_UNREAD_COUNT = 0x3603;
inline constexpr std::uint16_t PR_SUBFOLDERS = 0x360A;
inline constexpr std::uint16_t PR_CONTAINER_CLASS = 0x3613;

// Messages.
inline constexpr std::uint16_t PR_MESSAGE_CLASS = 0x001A;
inline constexpr std::uint16_t PR_SUBJECT = 0x0037;
inline constexpr std::uint16_t PR_CLIENT_SUBMIT_TIME = 0x0039;
inline constexpr std::uint16_t PR_SENT_REPRESENTING_NAME = 0x0042;
inline constexpr std::uint16_t PR_SENT_REPRESENTING_ADDRTYPE = 0x0064;
inline constexpr std::uint16_t PR_SENT_REPRESENTING_EMAIL_ADDRESS = 0x0065;
inline constexpr std::uint16_t PR_TRANSPORT_MESSAGE_HEADERS = 0x007D;
inline constexpr std::uint16_t PR_SENDER_NAME = 0x0C1A;
inline constexpr std::uint16_t PR_SENDER_ADDRTYPE = 0x0C1E;
inline constexpr std::uint16_t PR_SENDER_EMAIL_ADDRESS = 0x0C1F;
inline constexpr std::uint16_t PR_DISPLAY_BCC = 0x0E02;
inline constexpr std::uint16_t PR_DISPLAY_CC = 0x0E03;
inline constexpr std::uint16_t PR_DISPLAY_TO = 0x0E04;
inline constexpr std::uint16_t PR_MESSAGE_DELIVERY_TIME = 0x0E06;
inline constexpr std::uint16_t PR_MESSAGE_FLAGS = 0x0E07;
inline constexpr std::uint16_t PR_MESSAGE_SIZE = 0x0E08;
inline constexpr std::uint16_t PR_RTF_IN_SYNC = 0x0E1F;
inline constexpr std::uint16_t PR_BODY = 0x1000;
inline constexpr std::uint16_t PR_RTF_COMPRESSED = 0x1009;
inline constexpr std::uint16_t PR_HTML = 0x1013;
inline constexpr std::uint16_t PR_NATIVE_BODY_INFO = 0x1016;
inline constexpr std::uint16_t PR_INTERNET_MESSAGE_ID = 0x1035;
inline constexpr std::uint16_t PR_INTERNET_REFERENCES = 0x1039;
inline constexpr std::uint16_t PR_IN_REPLY_TO_ID = 0x1042;
inline constexpr std::uint16_t PR_INTERNET_CPID = 0x3FDE;
inline constexpr std::uint16_t PR_MESSAGE_CODEPAGE = 0x3FFD;
inline constexpr std::uint16_t PR_SENDER_SMTP_ADDRESS = 0x5D01;
inline constexpr std::uint16_t PR_SENT_REPRESENTING_SMTP_ADDRESS = 0x5D02;

// Contacts.
inline constexpr std::uint16_t PR_BUSINESS_TELEPHONE_NUMBER = 0x3A08;
inline constexpr std::uint16_t PR_HOME_TELEPHONE_NUMBER = 0x3A09;
inline constexpr std::uint16_t PR_COMPANY_NAME = 0x3A16;
inline constexpr std::uint16_t PR_TITLE = 0x3A17;
inline constexpr std::uint16_t PR_MOBILE_TELEPHONE_NUMBER = 0x3A1C;
inline constexpr std::uint16_t PR_BUSINESS_FAX_NUMBER = 0x3A24;

// Recipient rows.
inline constexpr std::uint16_t PR_RECIPIENT_TYPE = 0x0C15;
inline constexpr std::uint16_t PR_ROWID = 0x3000;
inline constexpr std::uint16_t PR_ADDRTYPE = 0x3002;
inline constexpr std::uint16_t PR_EMAIL_ADDRESS = 0x3003;
inline constexpr std::uint16_t PR_SMTP_ADDRESS = 0x39FE;

// Attachments.
inline constexpr std::uint16_t PR_ATTACH_SIZE = 0x0E20;
inline constexpr std::uint16_t PR_ATTACH_NUM = 0x0E21;
inline constexpr std::uint16_t PR_ATTACH_DATA = 0x3701;
inline constexpr std::uint16_t PR_ATTACH_EXTENSION = 0x3703;
inline constexpr std::uint16_t PR_ATTACH_FILENAME = 0x3704;
inline constexpr std::uint16_t PR_ATTACH_METHOD = 0x3705;
inline constexpr std::uint16_t PR_ATTACH_LONG_FILENAME = 0x3707;
inline constexpr std::uint16_t PR_ATTACH_PATHNAME = 0x3708;
inline constexpr std::uint16_t PR_RENDERING_POSITION = 0x370B;
inline constexpr std::uint16_t PR_ATTACH_LONG_PATHNAME = 0x370D;
inline constexpr std::uint16_t PR_ATTACH_MIME_TAG = 0x370E;
inline constexpr std::uint16_t PR_ATTACH_CONTENT_ID = 0x3712;
inline constexpr std::uint16_t PR_ATTACH_CONTENT_LOCATION = 0x3713;
inline constexpr std::uint16_t PR_ATTACH_FLAGS = 0x3714;
inline constexpr std::uint16_t PR_ATTACHMENT_HIDDEN = 0x7FFE;

}  // namespace pff::tag
