// eml_report.cpp - notice codes and their detail texts.
#include "archive/export/eml/eml_report.hpp"

#include <fmt/format.h>

namespace archive {

std::string_view to_string(EmlNoticeCode code) noexcept {
  switch (code) {
    case EmlNoticeCode::NON_MAIL_ITEM:
      return "NON_MAIL_ITEM";
    case EmlNoticeCode::READ_WARNING:
      return "READ_WARNING";
    case EmlNoticeCode::TRANSPORT_HEADERS_8BIT:
      return "TRANSPORT_HEADERS_8BIT";
    case EmlNoticeCode::NO_SENDER:
      return "NO_SENDER";
    case EmlNoticeCode::RECIPIENT_TYPE_UNKNOWN:
      return "RECIPIENT_TYPE_UNKNOWN";
    case EmlNoticeCode::NO_DATE:
      return "NO_DATE";
    case EmlNoticeCode::BAD_ID_HEADER:
      return "BAD_ID_HEADER";
    case EmlNoticeCode::BODY:
      return "BODY";
    case EmlNoticeCode::BAD_CONTENT_ID:
      return "BAD_CONTENT_ID";
  }
  return "READ_WARNING";
}

EmlNotice non_mail_item_notice(std::optional<std::string_view> message_class) {
  return {EmlNoticeCode::NON_MAIL_ITEM,
          fmt::format("{} exported as a message; type-specific fields (e.g. appointment times, contact details) "
                      "are not represented in EML",
                      message_class.value_or("?"))};
}

EmlNotice read_warning_notice(std::string_view warning) { return {EmlNoticeCode::READ_WARNING, std::string(warning)}; }

EmlNotice transport_headers_8bit_notice() {
  return {EmlNoticeCode::TRANSPORT_HEADERS_8BIT,
          "original transport headers contain non-ASCII text; kept verbatim as UTF-8 (RFC 6532)"};
}

EmlNotice no_sender_notice() { return {EmlNoticeCode::NO_SENDER, "source item has no sender"}; }

EmlNotice recipient_type_unknown_notice(std::uint64_t recipients) {
  return {EmlNoticeCode::RECIPIENT_TYPE_UNKNOWN,
          fmt::format("{} recipient(s) with a non-To/Cc/Bcc type were not written", recipients)};
}

EmlNotice no_date_notice() {
  return {EmlNoticeCode::NO_DATE, "source item has no sent or received time; no Date header written"};
}

EmlNotice bad_id_header_notice(std::string_view header_name, std::string_view value) {
  return {EmlNoticeCode::BAD_ID_HEADER,
          fmt::format("{} value is not ASCII and was not written: {}", header_name, value)};
}

EmlNotice body_notice(std::string_view warning) { return {EmlNoticeCode::BODY, std::string(warning)}; }

EmlNotice bad_content_id_notice(std::string_view content_id) {
  return {EmlNoticeCode::BAD_CONTENT_ID,
          fmt::format("Content-ID {} is not a valid msg-id and was not written", content_id)};
}

}  // namespace archive
