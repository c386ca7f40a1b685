// resolve_item.cpp - reading one item and walking down its attached messages.
#include "view/resolve_item.hpp"

#include <fmt/format.h>

#include "service/errors/item_not_found.hpp"

namespace service {
namespace {

// Reads one item and follows a path of attachment indexes down to a message nested in it. Both
// resolve functions end in read_and_walk, which moves the record into a ResolvedItem, whose
// constructor runs the walk. For the path {2, 0} the walk takes the third attachment of the top
// message, then the first attachment of that one; an empty path gives the top message itself. A
// path that leads nowhere is held as a null pointer until read_and_walk turns it into an error.
const archive::MessageRecord* walk(const archive::MessageRecord& top, std::span<const std::uint64_t> path) {
  const archive::MessageRecord* current = &top;
  for (const std::uint64_t index : path) {
    if (index >= current->attachments.size()) return nullptr;
    const auto* embedded = std::get_if<archive::content::EmbeddedMessage>(&current->attachments[index].content);
    if (embedded == nullptr) return nullptr;
    current = &*embedded->message;
  }
  return current;
}

}  // namespace

// The walk starts from the heap copy because the parameter has been moved from by then. `top_`
// must stay declared before `shown_`: members are initialised in declaration order, and the walk
// dereferences `top_`.
ResolvedItem::ResolvedItem(archive::MessageRecord top, std::uint32_t folder, std::span<const std::uint64_t> path)
    : top_(std::make_unique<archive::MessageRecord>(std::move(top))), folder_(folder), shown_(walk(*top_, path)) {}

namespace {

std::expected<ResolvedItem, ApiError> read_and_walk(archive::ArchiveSource& source, std::uint32_t nid,
                                                    std::uint32_t folder,
                                                    std::span<const std::uint64_t> embedded_path) {
  auto record = source.read_item(nid);
  if (!record) {
    return std::unexpected(ApiError::with_message(
        ApiErrorCode::ITEM_NOT_FOUND, "This item could not be read",
        fmt::format("The archive appears to be damaged at this item ({}). Other items are not affected.",
                    record.error().text),
        "Try other items. The archive file was not changed."));
  }
  ResolvedItem resolved(std::move(*record), folder, embedded_path);
  // Checked before the result leaves, because shown() dereferences the pointer without a test.
  if (!resolved.found()) return std::unexpected(item_not_found_error());
  return resolved;
}

}  // namespace

std::expected<ResolvedItem, ApiError> resolve_item(archive::ArchiveSource& source, std::uint32_t nid,
                                                   std::span<const std::uint64_t> embedded_path) {
  // Asked before the read, so a nid without a folder is reported as not found rather than as
  // damage.
  const auto folder = source.item_folder(nid);
  if (!folder) return std::unexpected(item_not_found_error());
  return read_and_walk(source, nid, *folder, embedded_path);
}

std::expected<ResolvedItem, ApiError> resolve_item_unfiled(archive::ArchiveSource& source, std::uint32_t nid,
                                                           std::span<const std::uint64_t> embedded_path) {
  return read_and_walk(source, nid, 0, embedded_path);
}

}  // namespace service
