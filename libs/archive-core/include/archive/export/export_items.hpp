// export_items.hpp - the bulk export of archive items as EML files or as mbox files.
//
// EML: one .eml file per item, in a folder tree under the destination that mirrors each
// item's archive folder path, each file named by its position in the run and its subject.
// mbox: one .mbox file per archive folder, every item of the folder appended as one message.
// Either way the run leaves manifest.csv (one row per item), the ledger's three detail files
// and export-report.json in the destination, a cancelled run too.
//
//   auto report = archive::export_items(source, "/home/ann/Export", /*mbox=*/true, options);
//   if (!report) return fail(report.error());   // the run was aborted; the text says why
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "archive/export/export_options.hpp"
#include "archive/ledger/export_report.hpp"
#include "archive/source/archive_source.hpp"

namespace archive {

/// archive::export_items
///
/// Exports the items that `options` names (all of them when it names none) into
/// `destination`, as EML files or, when `mbox` is true, as mbox files. Item failures never
/// stop the run: they are recorded in the report. The error text is returned only when the
/// run is aborted: the destination is refused or cannot be made ("source: {}", "output
/// directory: {}", "the output location must be different from the source archive"), the
/// report files or the manifest cannot be created ("cannot create report files: {}",
/// "manifest: {}"), or one of the closing writes fails (the system's text alone).
/// No output ever opens, truncates or replaces the source archive, under any name.
[[nodiscard]] std::expected<ExportReport, std::string> export_items(ArchiveSource& source,
                                                                    const std::filesystem::path& destination, bool mbox,
                                                                    const ExportOptions& options);

}  // namespace archive
