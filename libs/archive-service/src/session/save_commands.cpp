// save_commands.cpp - the two single saves: one attachment's bytes, or one item as EML.
//
// Both check the destination before they touch the archive, then hold the shared source from
// the read of the item until the file is renamed into place and the save is counted, so the
// indexer and other readers wait for the whole write. The usage lock is taken inside the
// source lock, never the other way round.
#include "archive/export/attachment_record.hpp"
#include "service/errors/item_not_found.hpp"
#include "service/save/savable_attachment.hpp"
#include "service/save/save_destination.hpp"
#include "service/save/write_file_atomically.hpp"
#include "service/session/service.hpp"
#include "service/view/resolve_item.hpp"

namespace service {

std::expected<SavedAttachment, ApiError> Service::save_attachment(std::string_view id,
                                                                  std::span<const std::uint64_t> embedded_path,
                                                                  std::uint64_t index, std::string_view destination) {
  const auto archive = current_archive();
  if (!archive) return std::unexpected(archive.error());
  OpenArchive& open = **archive;
  const auto nid = find_item(open, id);
  if (!nid) return std::unexpected(nid.error());
  const auto target = validate_save_destination(destination, open.path);
  if (!target) return std::unexpected(target.error());

  ForegroundAccess access(*open.source);
  const auto item = resolve_item_unfiled(access.source(), *nid, embedded_path);
  if (!item) return std::unexpected(item.error());
  const archive::MessageRecord& shown = item->shown();
  if (index >= shown.attachments.size()) return std::unexpected(item_not_found_error());
  const auto file = savable_file(shown.attachments[index]);
  if (!file) return std::unexpected(file.error());
  auto written = write_file_atomically(
      *target, AttachmentBody{.source = access.source(), .data = (*file)->data, .declared_size = (*file)->size});
  if (!written) return std::unexpected(written.error());
  config_.analytics.count(UsageCounter::attachments_saved);
  return SavedAttachment{.path = path_display_text(*target), .bytes = written->bytes, .sha256 = written->sha256};
}

std::expected<SavedEml, ApiError> Service::export_message_eml(std::string_view id,
                                                              std::span<const std::uint64_t> embedded_path,
                                                              std::string_view destination) {
  const auto archive = current_archive();
  if (!archive) return std::unexpected(archive.error());
  OpenArchive& open = **archive;
  const auto nid = find_item(open, id);
  if (!nid) return std::unexpected(nid.error());
  const auto target = validate_save_destination(destination, open.path);
  if (!target) return std::unexpected(target.error());

  ForegroundAccess access(*open.source);
  const auto item = resolve_item_unfiled(access.source(), *nid, embedded_path);
  if (!item) return std::unexpected(item.error());
  archive::EmlReport report;
  const auto written = write_file_atomically(
      *target, EmlBody{.message = item->shown(), .source = access.source(), .boundary_seed = *nid, .report = report});
  if (!written) return std::unexpected(written.error());
  SavedEml saved{.path = path_display_text(*target),
                 .bytes = written->bytes,
                 .status = saved_eml_status(report),
                 .attachments = archive::count_attachment_outcomes(report.attachments),
                 .notes = saved_eml_notes(report)};
  config_.analytics.count(UsageCounter::emls_saved);
  return saved;
}

}  // namespace service
