// service_saves.cpp - the service's two single saves: one attachment's bytes, or one item as EML.
//
// Both check the destination before they touch the archive, then hold the shared source from
// the read of the item until the file is renamed into place and the save is counted, so the
// indexer and other readers wait for the whole write. The usage lock is taken inside the
// source lock, never the other way round.
#include "archive/export/attachment_record.hpp"
#include "save/savable_attachment.hpp"
#include "save/write_file_atomically.hpp"
#include "service/errors/item_not_found.hpp"
#include "service/save/save_destination.hpp"
#include "service/session/service.hpp"
#include "session/open_archive_state.hpp"
#include "view/resolve_item.hpp"

namespace service {
namespace {

/// The open archive, the item's node id and the final path: everything a save settles before
/// it takes the source's lock.
struct SaveStart {
  std::shared_ptr<OpenArchiveState> archive;
  std::uint32_t nid = 0;
  std::filesystem::path target;
};

std::expected<SaveStart, ApiError> start_save(const Service& svc, std::string_view id, std::string_view destination) {
  auto archive = svc.current_archive();
  if (!archive) return std::unexpected(archive.error());
  const auto nid = Service::find_item(**archive, id);
  if (!nid) return std::unexpected(nid.error());
  auto target = validate_save_destination(destination, (*archive)->path);
  if (!target) return std::unexpected(target.error());
  return SaveStart{std::move(*archive), *nid, std::move(*target)};
}

}  // namespace

std::expected<SavedAttachment, ApiError> Service::save_attachment(std::string_view id,
                                                                  std::span<const std::uint64_t> embedded_path,
                                                                  std::uint64_t index, std::string_view destination) {
  const auto start = start_save(*this, id, destination);
  if (!start) return std::unexpected(start.error());

  ForegroundAccess access(*start->archive->source);
  const auto item = resolve_item_unfiled(access.source(), start->nid, embedded_path);
  if (!item) return std::unexpected(item.error());
  const archive::MessageRecord& shown = item->shown();
  if (index >= shown.attachments.size()) return std::unexpected(item_not_found_error());
  const auto file = savable_file(shown.attachments[index]);
  if (!file) return std::unexpected(file.error());
  auto written = write_file_atomically(
      start->target, AttachmentBody{.source = access.source(), .data = (*file)->data, .declared_size = (*file)->size});
  if (!written) return std::unexpected(written.error());
  config_.analytics.count(UsageCounter::attachments_saved);
  return SavedAttachment{.path = path_display_text(start->target), .bytes = written->bytes, .sha256 = written->sha256};
}

std::expected<SavedEml, ApiError> Service::export_message_eml(std::string_view id,
                                                              std::span<const std::uint64_t> embedded_path,
                                                              std::string_view destination) {
  const auto start = start_save(*this, id, destination);
  if (!start) return std::unexpected(start.error());

  ForegroundAccess access(*start->archive->source);
  const auto item = resolve_item_unfiled(access.source(), start->nid, embedded_path);
  if (!item) return std::unexpected(item.error());
  archive::EmlReport report;
  const auto written = write_file_atomically(
      start->target,
      EmlBody{.message = item->shown(), .source = access.source(), .boundary_seed = start->nid, .report = report});
  if (!written) return std::unexpected(written.error());
  SavedEml saved{.path = path_display_text(start->target),
                 .bytes = written->bytes,
                 .status = saved_eml_status(report),
                 .attachments = archive::count_attachment_outcomes(report.attachments),
                 .notes = saved_eml_notes(report)};
  config_.analytics.count(UsageCounter::emls_saved);
  return saved;
}

}  // namespace service
