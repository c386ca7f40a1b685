// report_writer.hpp - the bytes of export-report.json.
//
//   std::vector<std::uint8_t> bytes;
//   bytes.reserve(128);
//   if (auto written = archive::write_report(report, bytes); !written) return fail(written.error());
//   auto saved = archive::write_file_via_partial(destination / "export-report.json", bytes);
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "archive/ledger/export_report.hpp"

namespace archive {

/// archive::write_report
///
/// Appends the report as pretty JSON (two-space indent, keys in the report's order, no line
/// feed after the closing brace) to `out`. Fails with "path contains invalid UTF-8
/// characters" when a detail-file path has no UTF-8 form; `out` is then left as it was.
[[nodiscard]] std::expected<void, std::string> write_report(const ExportReport& report, std::vector<std::uint8_t>& out);

}  // namespace archive
