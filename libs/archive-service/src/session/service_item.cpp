// service_item.cpp - the service's item view for the reading pane: one item or attached message as a view.
#include "service/session/service.hpp"
#include "session/open_archive_state.hpp"
#include "view/build_message_view.hpp"
#include "view/resolve_item.hpp"

namespace service {

// Resolves the id, then reads the item and builds its view under the source's lock. embedded_path
// leads from the item to an attached message.
std::expected<MessageView, ApiError> Service::get_message(std::string_view id,
                                                          std::span<const std::uint64_t> embedded_path) {
  const auto archive = current_archive();
  if (!archive) return std::unexpected(archive.error());
  OpenArchiveState& open = **archive;
  const auto nid = find_item(open, id);
  if (!nid) return std::unexpected(nid.error());

  std::expected<MessageView, ApiError> view = [&]() -> std::expected<MessageView, ApiError> {
    // Held only inside the lambda, so the indexer can go on before the usage counters are touched.
    // The view is built in here because it still reads from the source.
    ForegroundAccess access(*open.source);
    auto item = resolve_item(access.source(), *nid, embedded_path);
    if (!item) return std::unexpected(item.error());
    std::vector<std::string> folder_path;
    // An item whose folder is not in the index is still shown, with an empty folder path.
    if (const auto folder = open.folder_index->find(item->folder()); folder != open.folder_index->end()) {
      folder_path = folder->second.path;
    }
    return build_message_view(id, embedded_path, std::move(folder_path), item->shown(), access.source());
  }();
  if (view) {
    // Counted only once the view was built, so failed opens do not show up in the counters.
    config_.analytics.count(UsageCounter::items_opened);
    if (!view->attachments.empty()) config_.analytics.count(UsageCounter::items_with_attachments_opened);
  }
  return view;
}

}  // namespace service
