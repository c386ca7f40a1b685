// hostile_archive_test.cpp - crafted archives that point many properties or table cells at one
// stored value: each opens through the archive model and every item reads whole, attachments
// streamed, in bounded time and memory, with warnings that say what was not read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "allocation_counter.hpp"
#include "archive/source/archive_source.hpp"
#include "processor_time.hpp"

namespace archive {
namespace {

using ::testing::HasSubstr;

constexpr std::uint64_t kMaxPeakBytes = 256u << 20;
// Processor time, not wall time: the bound is on the work done, which a busy machine does not
// change as much as it changes the wall clock. The bound is a second in an optimised build; the
// unoptimised debug build and the sanitizer build do the same work about three times slower.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::milliseconds kMaxTime{1000};
#else
constexpr std::chrono::milliseconds kMaxTime{3000};
#endif

std::filesystem::path regression_input(const char* name) {
  return std::filesystem::path(QUILLMERE_SOURCE_DIR) / "fuzz" / "regressions" / "fuzz_archive" / name;
}

/// What reading a whole archive met.
struct ReadAll {
  std::uint64_t items = 0;
  std::uint64_t streamed_bytes = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> failures;
};

void stream_attachments(ArchiveSource& source, const MessageRecord& record, ReadAll& seen) {
  for (const Attachment& attachment : record.attachments) {
    const AttachmentData* data = nullptr;
    if (const auto* file = std::get_if<content::File>(&attachment.content)) data = &file->data;
    if (const auto* object = std::get_if<content::OleObject>(&attachment.content)) data = &object->data;
    if (const auto* embedded = std::get_if<content::EmbeddedMessage>(&attachment.content)) {
      stream_attachments(source, *embedded->message, seen);
    }
    if (data == nullptr) continue;
    auto streamed = source.stream_attachment(*data, [&](std::span<const std::uint8_t> block) {
      seen.streamed_bytes += block.size();
      return std::expected<void, std::string>{};
    });
    if (!streamed) seen.failures.push_back(streamed.error());
  }
}

/// Opens the archive and reads everything an export or the item view would.
ReadAll read_everything(const std::filesystem::path& path) {
  ReadAll seen;
  auto source = ArchiveSource::open(path);
  if (!source) {
    seen.failures.push_back(source.error().to_string());
    return seen;
  }
  for (const auto& [nid, folder] : source->folders()) {
    if (auto table = source->open_contents_table(nid); table && !*table) seen.failures.push_back(table->error().text);
  }
  for (const std::uint32_t nid : source->item_ids()) {
    ++seen.items;
    auto properties = source->open_item_properties(nid);
    if (!properties) seen.failures.push_back(properties.error().text);
    auto record = source->read_item(nid);
    if (!record) {
      seen.failures.push_back(record.error().text);
      continue;
    }
    seen.warnings.insert(seen.warnings.end(), record->warnings.begin(), record->warnings.end());
    stream_attachments(*source, *record, seen);
  }
  return seen;
}

struct HostileCase {
  const char* name;
  const char* file;
  const char* shape;
};

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, EveryItemReadsInBoundedTimeAndMemoryWithWarnings) {
  const HostileCase& c = GetParam();
  SCOPED_TRACE(c.shape);
  allocation_counter::restart_peak();
  const auto start = testing_fixtures::processor_time();
  const ReadAll seen = read_everything(regression_input(c.file));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(testing_fixtures::processor_time() - start);
  const std::uint64_t peak = allocation_counter::peak_since_restart();
  RecordProperty("elapsed_ms", static_cast<int>(elapsed.count()));
  RecordProperty("peak_bytes", std::to_string(peak));
  std::printf("%s: %lld ms, peak %llu bytes\n", c.file, static_cast<long long>(elapsed.count()),
              static_cast<unsigned long long>(peak));

  EXPECT_THAT(seen.failures, ::testing::IsEmpty());
  EXPECT_GT(seen.items, 0u);
  EXPECT_LT(elapsed, kMaxTime);
  EXPECT_LT(peak, kMaxPeakBytes);
  EXPECT_THAT(seen.warnings, ::testing::Contains(HasSubstr("values were not read")));
}

INSTANTIATE_TEST_SUITE_P(RegressionInputs, HostileArchive,
                         ::testing::Values(HostileCase{"TableCells", "table-cell-amplification.pst",
                                                       "908 x 200 recipient cells name one 64 KiB subnode"},
                                           HostileCase{"Properties", "property-amplification.pst",
                                                       "8,000 properties name one 512 KiB subnode"},
                                           HostileCase{"PropertiesBesideSubnodes", "property-map-copy-quadratic.pst",
                                                       "32,000 properties name 1,000 subnodes"}),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace archive
