// service_export.cpp - the service's bulk export: the destination check, the scope turned into
// item ids and a label, and the request handed to the export controller.
#include <fmt/format.h>

#include <utility>

#include "export/folder_scope.hpp"
#include "save/file_identity.hpp"
#include "service/errors/item_not_found.hpp"
#include "service/export/export_scope.hpp"
#include "service/save/save_destination.hpp"
#include "service/session/service.hpp"
#include "session/open_archive_state.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

namespace fs = std::filesystem;

/// The destination folder, made if missing, in canonical form.
std::expected<fs::path, ApiError> checked_destination(std::string_view text, const fs::path& archive_path) {
  const fs::path path{std::string(text)};
  // A NUL byte ends a Linux path early: the checks would look at another folder than the one named.
  if (text::trim_white_space(text).empty() || !path.is_absolute() || text.find('\0') != std::string_view::npos) {
    return std::unexpected(destination_error("Choose a folder to export into."));
  }
  std::error_code error;
  const auto status = fs::status(path, error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    return std::unexpected(destination_error("That is a file. Choose a folder to export into."));
  }
  error.clear();
  fs::create_directories(path, error);
  if (error)
    return std::unexpected(destination_error(fmt::format("The folder could not be created: {}", error.message())));
  auto canonical = canonicalize_simplified(path);
  if (!canonical) {
    return std::unexpected(
        destination_error(fmt::format("The folder cannot be used: {}", canonical.error().message())));
  }
  // A folder is never the archive file, so this holds only in theory; the exporters themselves
  // refuse to write over the archive under any name.
  if (const auto same = same_file(*canonical, archive_path); same && *same) {
    return std::unexpected(destination_error("Choose a folder that is not the archive itself."));
  }
  return std::move(*canonical);
}

struct ResolvedScope {
  std::optional<std::vector<std::uint32_t>> item_ids;
  std::string label;
};

std::expected<ResolvedScope, ApiError> resolve_scope(const OpenArchiveState& archive, const ExportScope& scope) {
  if (const auto* selection = std::get_if<ExportScopeSelection>(&scope)) {
    if (selection->ids.empty()) return std::unexpected(destination_error("Select at least one email first."));
    std::vector<std::uint32_t> nids;
    nids.reserve(selection->ids.size());
    for (const auto& id : selection->ids) {
      const auto nid = Service::find_item(archive, id);
      if (!nid) return std::unexpected(nid.error());
      nids.push_back(*nid);
    }
    return ResolvedScope{std::move(nids), selection_scope_label(selection->ids.size())};
  }
  if (const auto* folder = std::get_if<ExportScopeFolder>(&scope)) {
    const auto nid = Service::find_item(archive, folder->folder_id);
    if (!nid) return std::unexpected(nid.error());
    // A parsable id of this open that is not a folder is as unknown as a malformed one.
    if (!archive.folder_index->contains(*nid)) return std::unexpected(item_not_found_error());
    FolderScope items = folder_scope_items(*archive.source, *nid, folder->include_subfolders);
    return ResolvedScope{std::move(items.items), folder_scope_label(items.name, folder->include_subfolders)};
  }
  return ResolvedScope{std::nullopt, std::string(kWholeArchiveLabel)};
}

}  // namespace

std::expected<ExportJob, ApiError> Service::start_export(ExportFormat format, const ExportScope& scope,
                                                         std::string_view destination) {
  auto archive = current_archive();
  if (!archive) return std::unexpected(archive.error());
  config_.analytics.count(UsageCounter::exports_requested);

  auto folder = checked_destination(destination, (*archive)->path);
  if (!folder) return std::unexpected(folder.error());
  auto resolved = resolve_scope(**archive, scope);
  if (!resolved) return std::unexpected(resolved.error());

  ExportRequest request{(*archive)->path,         format,
                        export_scope_kind(scope), std::move(resolved->label),
                        std::move(*folder),       std::move(resolved->item_ids),
                        config_.analytics};
  // The job reads the file on its own; the reference to the open archive goes when this returns.
  return export_jobs_.start_export_job(std::move(request));
}

}  // namespace service
