// build_message_view.hpp - the whole item view of one shown message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "service/view/message_view.hpp"

namespace service {

/// The view of `shown`, with the caller's id and path and the top-level item's folder path.
/// Inline images are streamed from `source`, which the caller holds exclusively. Never fails:
/// what cannot be read becomes a warning, a note or an attachment kind.
[[nodiscard]] MessageView build_message_view(std::string_view id, std::span<const std::uint64_t> embedded_path,
                                             std::vector<std::string> folder_path, const archive::MessageRecord& shown,
                                             archive::ArchiveSource& source);

}  // namespace service
