// notice.hpp - one failure or warning of a bulk export, and the codes the ledger itself uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace archive {

/// archive::NoticeKind: written "failure" and "warning".
enum class NoticeKind : std::uint8_t { Failure, Warning };

[[nodiscard]] constexpr std::string_view to_string(NoticeKind kind) {
  return kind == NoticeKind::Failure ? "failure" : "warning";
}

/// archive::Notice
///
/// `item` is the item's id, absent for a notice about the run as a whole; `code` is upper case
/// with underscores (ITEM_FAILED); `detail` says what happened.
struct Notice {
  std::optional<std::uint32_t> item;
  std::string code;
  std::string detail;
};

/// Codes of the notices that the ledger records on its own.
namespace notice_code {
inline constexpr std::string_view ITEM_FAILED = "ITEM_FAILED";
inline constexpr std::string_view ATTACHMENT_PRESERVED_RAW = "ATTACHMENT_PRESERVED_RAW";
inline constexpr std::string_view ATTACHMENT_UNSUPPORTED = "ATTACHMENT_UNSUPPORTED";
inline constexpr std::string_view ATTACHMENT_FAILED = "ATTACHMENT_FAILED";
inline constexpr std::string_view REPORT_WRITE = "REPORT_WRITE";
}  // namespace notice_code

}  // namespace archive
