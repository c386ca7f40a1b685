// eml_report.hpp - what writing one item as EML reports besides the bytes.
//
// The message builder fills the report while it builds the MIME tree: one attachment record
// per attachment (attached messages and their attachments included), coded notices for what
// could not be carried over exactly, plain conversion notes, and how the item's bodies were
// represented. The notice texts are fixed; build them with the functions below so that
// callers and ledgers see the same words.
//
//   archive::EmlReport report;
//   report.notices.push_back(archive::no_date_notice());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/export/attachment_record.hpp"

namespace archive {

/// The nine EML notice codes.
enum class EmlNoticeCode : std::uint8_t {
  NON_MAIL_ITEM,
  READ_WARNING,
  TRANSPORT_HEADERS_8BIT,
  NO_SENDER,
  RECIPIENT_TYPE_UNKNOWN,
  NO_DATE,
  BAD_ID_HEADER,
  BODY,
  BAD_CONTENT_ID,
};

/// The code as text ("NON_MAIL_ITEM", ...).
[[nodiscard]] std::string_view to_string(EmlNoticeCode code) noexcept;

struct EmlNotice {
  EmlNoticeCode code = EmlNoticeCode::READ_WARNING;
  std::string detail;

  friend bool operator==(const EmlNotice&, const EmlNotice&) = default;
};

struct EmlReport {
  std::vector<AttachmentRecord> attachments;  // a record's position is its record index
  std::vector<EmlNotice> notices;             // in the order they arose
  std::vector<std::string> notes;             // conversion notes without a code
  std::string body_origin;                    // e.g. "text:PrBody+html:PrHtml" or "none"; empty until set
};

// The notices, with their fixed detail texts.

/// `message_class` absent is written as "?".
[[nodiscard]] EmlNotice non_mail_item_notice(std::optional<std::string_view> message_class);
[[nodiscard]] EmlNotice read_warning_notice(std::string_view warning);
[[nodiscard]] EmlNotice transport_headers_8bit_notice();
[[nodiscard]] EmlNotice no_sender_notice();
[[nodiscard]] EmlNotice recipient_type_unknown_notice(std::uint64_t recipients);
[[nodiscard]] EmlNotice no_date_notice();
/// `header_name` as written, such as "Message-ID".
[[nodiscard]] EmlNotice bad_id_header_notice(std::string_view header_name, std::string_view value);
[[nodiscard]] EmlNotice body_notice(std::string_view warning);
/// `content_id` after trimming and removing its angle brackets.
[[nodiscard]] EmlNotice bad_content_id_notice(std::string_view content_id);

}  // namespace archive
