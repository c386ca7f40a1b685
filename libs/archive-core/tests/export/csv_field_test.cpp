// csv_field_test.cpp - csv_field quoting, read back by Python's csv module.
#include "archive/export/csv_field.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::run_checker;
using testing::ScratchFolder;
using testing::write_text_file;

// The table runs from the empty value, which still gets its enclosing pair, to a lone quote, which
// becomes four: two enclose the field and the inner one is written twice.
TEST(CsvField, QuotesAndDoublesInnerQuotes) {
  EXPECT_EQ(csv_field(""), "\"\"");
  EXPECT_EQ(csv_field("\""), "\"\"\"\"");
  EXPECT_EQ(csv_field("say \"hi\", then\nleave"), "\"say \"\"hi\"\", then\nleave\"");
  // Formula-looking values stay as they are: the manifest is data, not a spreadsheet.
  EXPECT_EQ(csv_field("=SUM(A1:A2)"), "\"=SUM(A1:A2)\"");
}

TEST(CsvField, RowsReadBackByAnRfc4180Reader) {
  const std::vector<std::vector<std::string>> rows = {
      {"", "\"", "\"\"", "a,b", "line\nbreak", "cr\r\nlf"},
      {"=SUM(A1:A2)", "caf\xc3\xa9", " padded ", "\\back\\slash", "tab\there", "end\""},
  };
  ScratchFolder scratch;
  std::string text;
  for (const auto& row : rows) {
    // The comma goes in front of each field but the first, since a trailing one would read back as
    // an additional empty field.
    for (std::size_t i = 0; i < row.size(); ++i) text += (i == 0 ? "" : ",") + csv_field(row[i]);
    text += "\n";
  }
  const auto file = scratch.path() / "manifest.csv";
  write_text_file(file, text);

  const auto read = run_checker("read_csv.py", {file.string()});
  ASSERT_EQ(read.exit_code, 0) << read.output;
  // Comparing whole arrays checks the number of rows, the number of fields in each and every value
  // at once.
  EXPECT_EQ(nlohmann::json::parse(read.output), nlohmann::json(rows));
}

}  // namespace
}  // namespace archive
