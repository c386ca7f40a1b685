// extract_attachments.hpp - the bulk extraction of attachments as files.
//
// For each selected item the attachments are written into a folder of the item's own
// ("000001-Subject") inside the archive's folder tree; attached messages get subfolders
// ("attached-02-Subject") holding their own attachments, to any depth. Attached messages,
// links and attachments without data produce a manifest row and a record but no file. The run
// leaves manifest.csv (one row per attachment), the ledger's detail files and
// export-report.json in the destination, a cancelled run too.
//
//   auto report = archive::extract_attachments(source, "/home/ann/Attachments", options);
//   if (!report) return fail(report.error());
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "archive/export/export_options.hpp"
#include "archive/ledger/export_report.hpp"
#include "archive/source/archive_source.hpp"

namespace archive {

/// archive::extract_attachments
///
/// Extracts the attachments of the items that `options` names (all items when it names none)
/// into `destination`. Failures of single attachments or items are recorded in the report;
/// the error text is returned only when the run is aborted, with the texts of `export_items`.
/// No output ever opens, truncates or replaces the source archive, under any name, and no
/// file of the run (a generated name, a partial file) ever overwrites another file the run
/// wrote.
[[nodiscard]] std::expected<ExportReport, std::string> extract_attachments(ArchiveSource& source,
                                                                           const std::filesystem::path& destination,
                                                                           const ExportOptions& options);

}  // namespace archive
