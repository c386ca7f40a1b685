// sample_archive_test.cpp - every item of the real sample archive written as EML and read back
// by Python's email package: no defects, CR LF only, attachments decode to their records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/hash/sha256.hpp"
#include "archive/io/vector_sink.hpp"
#include "fixtures.hpp"
#include "python_checker.hpp"

namespace archive {
namespace {

bool is_base64_attachment(const AttachmentRecord& record) {
  if (!record.sha256 || !record.bytes) return false;
  if (record.outcome == AttachmentOutcome::Exact || record.outcome == AttachmentOutcome::PreservedRaw) return true;
  return record.detail && record.detail->ends_with("(too large to inline)");
}

TEST(EmlSampleArchive, EveryItemIsWrittenAndParsesCleanly) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value());
  SourceStreamer streamer(*source);

  const auto folder = std::filesystem::temp_directory_path() / fmt::format("quillmere-eml-sample-{}", ::getpid());
  std::filesystem::create_directories(folder);
  std::map<std::string, std::vector<AttachmentRecord>> records_by_file;
  std::size_t written = 0;
  for (const std::uint32_t nid : source->item_ids()) {
    auto item = source->read_item(nid);
    if (!item) {
      ADD_FAILURE() << fmt::format("item 0x{:X} could not be read: {}", nid, item.error());
      continue;
    }
    VectorSink sink;
    const EmlWriteResult result = write_eml(*item, streamer, nid, sink);
    ASSERT_TRUE(result.outcome.has_value()) << result.outcome.error().message;
    EXPECT_EQ(result.outcome->bytes, sink.bytes().size());
    EXPECT_EQ(result.outcome->sha256, sha256_hex(sink.bytes()).value());
    VectorSink again;
    EXPECT_EQ(write_eml(*item, streamer, nid, again).outcome->sha256, result.outcome->sha256);

    const std::string name = fmt::format("{:08X}.eml", nid);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.bytes().data()), static_cast<std::streamsize>(sink.bytes().size()));
    records_by_file[name] = result.report.attachments;
    ++written;
  }
  ASSERT_GT(written, 0u);

  std::istringstream lines(testing::run_checker("check_eml_batch.py", {folder.string()}).output);
  std::size_t checked = 0;
  std::size_t attachments_matched = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto report = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << line.substr(0, 300);
    const std::string file = report["file"];
    SCOPED_TRACE(file);
    EXPECT_EQ(report["defects"], nlohmann::json::array());
    EXPECT_EQ(report["bare_line_ends"], 0);
    std::multiset<std::pair<std::uint64_t, std::string>> decoded;
    for (const auto& part : report["attachments"]) {
      decoded.emplace(part["bytes"].get<std::uint64_t>(), part["sha256"].get<std::string>());
    }
    for (const AttachmentRecord& record : records_by_file[file]) {
      if (!is_base64_attachment(record)) continue;
      const auto found = decoded.find({*record.bytes, *record.sha256});
      EXPECT_NE(found, decoded.end()) << "record " << record.name.value_or("(no name)") << " " << *record.bytes;
      if (found != decoded.end()) {
        decoded.erase(found);
        ++attachments_matched;
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, written);
  std::filesystem::remove_all(folder);
  RecordProperty("items", static_cast<int>(written));
  RecordProperty("attachments_matched", static_cast<int>(attachments_matched));
  std::printf("wrote %zu items, %zu attachments matched their records\n", written, attachments_matched);
}

}  // namespace
}  // namespace archive
