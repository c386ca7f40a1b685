// sample_export_test.cpp - the three exporters over the real samples, every output read back
// by Python: EML files by email, mbox files by mailbox, manifests by csv, digests by hashlib,
// the report and ledger by json.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "archive/export/export_items.hpp"
#include "archive/export/extract_attachments.hpp"
#include "bulk_test_support.hpp"
#include "fixtures.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;

class SampleExport : public ::testing::TestWithParam<const char*> {};

/// Every manifest row with an output path names a written file whose hashlib digest (and,
/// where the manifest has one, size) is the row's.
void expect_rows_match_files(const std::filesystem::path& folder, std::size_t path_column, std::size_t sha_column,
                             std::optional<std::size_t> bytes_column) {
  const nlohmann::json hashes = checker_json("hash_tree.py", folder.string());
  const auto rows = csv_rows(folder / "manifest.csv");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string& path = rows[i][path_column];
    if (path.empty()) continue;
    SCOPED_TRACE(path);
    ASSERT_TRUE(hashes.contains(path));
    EXPECT_EQ(rows[i][sha_column], hashes[path]["sha256"]);
    if (bytes_column) {
      EXPECT_EQ(rows[i][*bytes_column], std::to_string(hashes[path]["bytes"].get<std::uint64_t>()));
    }
  }
}

/// `text` with one ">" taken from every line that is ">"s followed by "From ".
std::string without_mboxrd_quoting(const std::string& text) {
  std::string plain;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    const std::size_t quotes = line.find_first_not_of('>');
    const bool quoted = quotes != std::string_view::npos && quotes > 0 && line.substr(quotes).starts_with("From ");
    plain.append(quoted ? line.substr(1) : line);
    if (end < text.size()) plain.push_back('\n');
    start = end + 1;
  }
  return plain;
}

TEST_P(SampleExport, EveryExporterWritesWhatPythonReadsBack) {
  QUILLMERE_REQUIRE_SAMPLE(sample, GetParam());
  auto source = ArchiveSource::open(sample);
  ASSERT_TRUE(source.has_value()) << source.error().to_string();
  const Fingerprint before = fingerprint(sample);

  // The plain-text body Python read from each item's EML file, by manifest row: both exports
  // list the items in the same order, one row each.
  std::map<std::size_t, std::string> eml_body_by_row;
  {
    SCOPED_TRACE("eml");
    ScratchFolder out;
    auto report = export_items(*source, out.path(), false, {});
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_GT(report->exported_items, 0U);
    expect_ledger_files_consistent(out.path());
    const nlohmann::json files = checker_json("read_eml_tree.py", out.path().string());
    EXPECT_EQ(files.size(), report->exported_items);
    std::map<std::string, std::string> body_by_path;
    for (const auto& file : files) {
      EXPECT_EQ(file["defects"].size(), 0U) << file["path"] << ": " << file["defects"].dump();
      EXPECT_EQ(file["bare_line_ends"], 0) << file["path"];
      body_by_path[file["path"].get<std::string>()] = file["body"].get<std::string>();
    }
    expect_rows_match_files(out.path(), 7, 9, std::nullopt);
    const auto rows = csv_rows(out.path() / "manifest.csv");
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i][8] == "exported") eml_body_by_row[i] = body_by_path[rows[i][7]];
    }
  }
  {
    SCOPED_TRACE("mbox");
    ScratchFolder out;
    auto report = export_items(*source, out.path(), true, {});
    ASSERT_TRUE(report.has_value()) << report.error();
    expect_ledger_files_consistent(out.path());
    const auto rows = csv_rows(out.path() / "manifest.csv");
    std::map<std::string, std::vector<std::size_t>> rows_by_box;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i][8] == "exported") rows_by_box[rows[i][7]].push_back(i);
    }
    std::uint64_t messages = 0;
    for (const auto& [box, box_rows] : rows_by_box) {
      SCOPED_TRACE(box);
      const nlohmann::json read = checker_json("read_mbox.py", (out.path() / box).string());
      ASSERT_EQ(read.size(), box_rows.size());
      for (std::size_t i = 0; i < read.size(); ++i) {
        const std::vector<std::string>& row = rows[box_rows[i]];
        SCOPED_TRACE(box_rows[i]);
        EXPECT_EQ(read[i]["defects"].size(), 0U) << read[i]["defects"].dump();
        // Python unfolds and decodes the Subject header; an item without a subject has none.
        if (!row[6].empty()) {
          EXPECT_EQ(read[i]["subject"], row[6]);
        }
        // The same item's body as its EML file carries it, once mboxrd's quoting is undone.
        ASSERT_TRUE(eml_body_by_row.contains(box_rows[i]));
        EXPECT_EQ(without_mboxrd_quoting(read[i]["body"].get<std::string>()), eml_body_by_row[box_rows[i]]);
      }
      messages += read.size();
    }
    EXPECT_EQ(messages, report->exported_items);
  }
  {
    SCOPED_TRACE("attachments");
    ScratchFolder out;
    auto report = extract_attachments(*source, out.path(), {});
    ASSERT_TRUE(report.has_value()) << report.error();
    expect_ledger_files_consistent(out.path());
    expect_rows_match_files(out.path(), 4, 6, 7);
  }
  EXPECT_EQ(fingerprint(sample), before);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleExport, ::testing::Values("sample-large.pst", "sample-bodies.pst"));

}  // namespace
}  // namespace archive
