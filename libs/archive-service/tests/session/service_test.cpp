// service_test.cpp - opening, closing and reopening archives through the service, with the index
// listener and the usage events it produces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "pst_writer/synthetic_archive.hpp"
#include "pst_writer/temp_file.hpp"
#include "service/session/service.hpp"
#include "session/item_id.hpp"
#include "session/open_archive_state.hpp"

namespace {

namespace fs = std::filesystem;
using service::ApiErrorCode;
using service::IndexState;

// Gives the position of T among the alternatives of Variant by comparing one index at a time and
// recursing to the next on a mismatch. The result equals what `index()` returns on a variant
// holding T, so a recorded index can be compared with a type. A type missing from the variant runs
// past the last alternative and does not compile.
template <typename Variant, typename T, std::size_t I = 0>
constexpr std::size_t variant_index() {
  // `if constexpr` discards the other branch, which stops the recursion at the match instead of
  // instantiating indexes beyond the end.
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>) {
    return I;
  } else {
    return variant_index<Variant, T, I + 1>();
  }
}

/// A scratch folder that removes itself.
struct ScratchDir {
  ScratchDir() {
    // The process id keeps test binaries running in parallel apart, and the counter keeps folders
    // within one process apart.
    path = fs::temp_directory_path() / fmt::format("quillmere-service-{}-{}", ::getpid(), counter()++);
    fs::create_directories(path);
  }
  ~ScratchDir() {
    // The error code overload stops a failed removal from throwing out of the destructor, which
    // would end the whole test run.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  static int& counter() {
    static int value = 0;
    return value;
  }
  fs::path path;
};

/// Every status the listener was given, in order.
struct ListenerLog {
  // Guards `statuses`, since the callback may run on a different thread from the test that reads
  // it.
  std::mutex mutex;
  std::vector<service::IndexStatus> statuses;

  // The returned callback holds a raw pointer to this log, so the log has to outlive the service
  // it is given to. The tests meet this by making the service a local of the test body while the
  // log belongs to the fixture.
  service::IndexProgressListener listener() {
    return [this](const service::IndexStatus& status) {
      std::lock_guard lock(mutex);
      statuses.push_back(status);
    };
  }
  // Returns a snapshot taken under the lock, so a test can inspect it while further statuses are
  // still being added.
  std::vector<service::IndexStatus> copy() {
    std::lock_guard lock(mutex);
    return statuses;
  }
};

/// A synthetic archive of `items` items in five folders, written once per size.
const fs::path& synthetic_archive(std::uint32_t items) {
  // Keyed by item count and kept until the process exits, so tests asking for the same size share
  // one file and must not modify it. Map nodes do not move when others are inserted, so an earlier
  // entry stays where it is as new sizes are added.
  static std::map<std::uint32_t, pst_writer::TempFile> files;
  auto found = files.find(items);
  if (found == files.end()) {
    auto file = pst_writer::TempFile::create("quillmere-service");
    // Failures are thrown because the ASSERT macros need a function returning void; the test
    // framework reports the exception as a failure of the calling test.
    if (!file) throw std::runtime_error(file.error());
    pst_writer::SyntheticArchiveOptions options;
    options.folder_count = 5;
    options.item_count = items;
    options.body_size = 512;
    if (auto written = pst_writer::write_synthetic_archive(file->path(), options); !written) {
      throw std::runtime_error(written.error());
    }
    found = files.emplace(items, std::move(*file)).first;
  }
  return found->second.path();
}

// Polls until the index leaves the Indexing state, with a limit of 20000 sleeps of 1 ms, so at
// least 20 seconds. It returns silently when the limit is reached, so a caller has to check the
// final state itself if it matters.
void wait_for_index(service::Service& svc) {
  for (int i = 0; i < 20000 && svc.index_status().state == IndexState::Indexing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class ServiceTest : public ::testing::Test {
 protected:
  // Builds a service whose search cache lies inside this test's scratch folder and whose statuses
  // go to `log`. The generation counter starts afresh with each service, which is why the tests
  // can expect ids beginning with "1.".
  service::Service make_service() {
    return service::Service(service::ServiceConfig::over(cache.path / "search-index"), log.listener());
  }
  ScratchDir cache;
  ListenerLog log;
};

TEST_F(ServiceTest, GenerationsRiseWithEachOpenAndOldIdsNoLongerResolve) {
  auto svc = make_service();
  auto first = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_TRUE(first->initial_folder_id.has_value());
  // Ids have the form generation, dot, number, so the first open of a new service produces ids
  // such as "1.290".
  EXPECT_TRUE(first->initial_folder_id->starts_with("1."));
  EXPECT_TRUE(svc.list_messages(*first->initial_folder_id, 0, 10).has_value());

  auto second = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->initial_folder_id->starts_with("2."));
  // The same file is open again, but the id still carries generation 1 while the open archive has
  // generation 2, so it must be refused and not matched to the same folder.
  const auto stale = svc.list_messages(*first->initial_folder_id, 0, 10);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().code, ApiErrorCode::ITEM_NOT_FOUND);
}

TEST_F(ServiceTest, FindItemReadsStrictDecimalIds) {
  auto svc = make_service();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  const auto archive = svc.current_archive();
  ASSERT_TRUE(archive.has_value());
  // One leading plus sign and any of these leading zeros are accepted on either side of the dot,
  // so all four spellings read as generation 1, item 290.
  for (const char* accepted : {"1.290", "+1.+290", "01.0290", "+0001.290"}) {
    const auto nid = service::Service::find_item(**archive, accepted);
    ASSERT_TRUE(nid.has_value()) << accepted;
    EXPECT_EQ(*nid, 290U) << accepted;
  }
  // Covers missing parts, an extra part, minus signs, spaces, a doubled plus and hexadecimal.
  // 4294967296 is 2^32, one too large for a 32-bit item number, and 18446744073709551616 is 2^64,
  // one too large for a 64-bit generation. "2.290" is well formed but names a generation that is
  // not open.
  for (const char* refused : {"", "1290", ".290", "1.", "1.290.1", "-1.290", "1.-290", " 1.290", "1.290 ", "1. 290",
                              "1.4294967296", "18446744073709551616.290", "2.290", "++1.290", "1.0x122"}) {
    const auto nid = service::Service::find_item(**archive, refused);
    ASSERT_FALSE(nid.has_value()) << refused;
    EXPECT_EQ(nid.error().code, ApiErrorCode::ITEM_NOT_FOUND);
    EXPECT_EQ(nid.error().message,
              "This item is not in the open archive. It may belong to an archive that has since been closed.");
  }
}

TEST_F(ServiceTest, FailedOpensCloseThePreviousArchiveAndTakeNoGeneration) {
  auto svc = make_service();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());

  const auto missing = svc.open_archive((cache.path / "gone.pst").string());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, ApiErrorCode::NOT_FOUND);
  EXPECT_EQ(missing.error().message, "“gone.pst” could not be found. It may have been moved, renamed or deleted.");
  // The first archive was open before this failed attempt, so Idle and NO_ARCHIVE_OPEN show that
  // it was closed even though nothing replaced it.
  EXPECT_EQ(svc.index_status().state, IndexState::Idle);
  EXPECT_EQ(svc.current_archive().error().code, ApiErrorCode::NO_ARCHIVE_OPEN);

  fs::create_directories(cache.path / "mail.pst");
  const auto folder = svc.open_archive((cache.path / "mail.pst").string());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().code, ApiErrorCode::NOT_A_PST);
  EXPECT_EQ(folder.error().message, "“mail.pst” is a folder, not a file. This app opens Outlook data files (.pst).");

  // The test writes nothing into this file, so it has no PST content to recognise.
  auto notes = pst_writer::TempFile::create("quillmere-notes");
  ASSERT_TRUE(notes.has_value());
  const auto not_pst = svc.open_archive(notes->path().string());
  ASSERT_FALSE(not_pst.has_value());
  EXPECT_EQ(not_pst.error().code, ApiErrorCode::NOT_A_PST);

  const auto reopened = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(reopened.has_value());
  // Three failed opens lie between the two successful ones. Had each taken a generation, this id
  // would start with "5.".
  EXPECT_TRUE(reopened->initial_folder_id->starts_with("2.")) << "only the first open took a generation";
}

TEST_F(ServiceTest, AFifoIsRefusedAsNotAPstFileWithoutWaitingForAWriter) {
  auto svc = make_service();
  const fs::path fifo = cache.path / "mail.pst";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the open runs on its own
  // thread and the test can give up waiting after ten seconds.
  auto opening = std::async(std::launch::async, [&] { return svc.open_archive(fifo.string()); });
  if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Give the blocked open its writer so the test can end, then fail.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The thread has to finish before the test returns, because the future from `std::async`
    // blocks in its destructor and the lambda refers to locals of this test.
    opening.wait();
    // A non-blocking open for writing fails when no reader has the FIFO open, so there may be no
    // descriptor to close.
    if (writer >= 0) ::close(writer);
    FAIL() << "opening a FIFO waited for a writer";
  }
  const auto opened = opening.get();
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().code, ApiErrorCode::NOT_A_PST);
  EXPECT_EQ(opened.error().message,
            "\u201Cmail.pst\u201D is not a PST file. This app opens Outlook data files (.pst).");
  EXPECT_EQ(svc.current_archive().error().code, ApiErrorCode::NO_ARCHIVE_OPEN);
}

TEST_F(ServiceTest, SummaryDescribesTheArchive) {
  auto svc = make_service();
  const auto opened = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(opened.has_value());
  const auto& summary = opened->archive;
  EXPECT_EQ(summary.path, synthetic_archive(40).string());
  EXPECT_EQ(summary.file_name, synthetic_archive(40).filename().string());
  EXPECT_EQ(summary.size_bytes, fs::file_size(synthetic_archive(40)));
  EXPECT_EQ(summary.format_label, "Outlook data file (Unicode PST)");
  EXPECT_EQ(summary.support_level, service::SupportLevel::Supported);
  EXPECT_EQ(summary.item_count, 40U);
  EXPECT_TRUE(summary.warnings.empty());
  EXPECT_FALSE(opened->folders.empty());
  // The platform is a fixed expectation, so this test passes on Linux builds; the version is
  // simply the string handed in.
  EXPECT_EQ(svc.app_info("1.2.3").platform, "linux");
  EXPECT_EQ(svc.app_info("1.2.3").version, "1.2.3");
}

// A copy cut short (an interrupted download): it still opens, and the first warning says the
// file is incomplete with both sizes; whatever the reader could not find is counted after it.
TEST_F(ServiceTest, AFileShorterThanItsHeaderSaysOpensWithTheCutShortWarningFirst) {
  const fs::path whole = synthetic_archive(40);
  // The size is taken before cutting. It is also the end the header of the copy still claims, so
  // it appears as the first number in the expected warning.
  const std::uint64_t size = fs::file_size(whole);
  struct Cut {
    const char* name;
    std::uint64_t kept;
  };
  // The cuts range from losing a single byte to keeping 20000 bytes, so both a barely damaged and
  // a mostly missing file must still open.
  const std::vector<Cut> cuts = {{"one byte", size - 1}, {"half", size / 2}, {"the header and a little", 20000}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const fs::path copy = cache.path / "cut.pst";
    // Each round reuses the same path, so the shortened copy from the round before has to be
    // overwritten with the whole file first.
    fs::copy_file(whole, copy, fs::copy_options::overwrite_existing);
    fs::resize_file(copy, cut.kept);
    auto svc = make_service();
    const auto opened = svc.open_archive(copy.string());
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    const auto& warnings = opened->archive.warnings;
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], fmt::format("The file is cut short: its header says it ends at {} bytes, but only {} bytes "
                                       "are present. Items stored past the end cannot be read. If the file was copied "
                                       "or downloaded, copy it again. The file was not changed.",
                                       size, cut.kept));
    // Starts at 1 because the cut short warning is at 0. There may be no further warnings, in
    // which case the loop checks nothing.
    for (std::size_t i = 1; i < warnings.size(); ++i) {
      EXPECT_TRUE(warnings[i].starts_with("Part of the archive's internal index could not be read (")) << warnings[i];
    }
    svc.close_archive();
  }
}

TEST_F(ServiceTest, IndexCompletesAndClosingAfterwardsTellsTheListenerNothing) {
  auto svc = make_service();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  wait_for_index(svc);
  const auto status = svc.index_status();
  EXPECT_EQ(status.state, IndexState::Complete);
  EXPECT_EQ(status.indexed, 40U);
  EXPECT_EQ(status.total, 40U);
  // Counted after the index has completed, so a status added by the close would show up as a
  // larger size.
  const std::size_t before = log.copy().size();
  svc.close_archive();
  EXPECT_EQ(log.copy().size(), before);
  EXPECT_EQ(svc.index_status().state, IndexState::Idle);

  std::vector<fs::path> left;
  // The iterator throws if the folder is missing, so this also requires that `search-index` itself
  // remains and just its contents are gone.
  for (const auto& entry : fs::directory_iterator(cache.path / "search-index")) left.push_back(entry.path());
  EXPECT_TRUE(left.empty()) << "the session's files are deleted when the archive is released";
}

TEST_F(ServiceTest, ClosingWhileIndexingSendsOneCancelledStatus) {
  auto svc = make_service();
  // A hundred times more items than the other tests use, so that indexing is still running when
  // the state is checked and the archive closed.
  ASSERT_TRUE(svc.open_archive(synthetic_archive(4000).string()).has_value());
  ASSERT_EQ(svc.index_status().state, IndexState::Indexing);
  svc.close_archive();
  // Read straight after the close without waiting, so the Cancelled status has to reach the
  // listener before `close_archive` returns.
  const auto statuses = log.copy();
  ASSERT_FALSE(statuses.empty());
  std::size_t cancelled = 0;
  for (const auto& status : statuses) cancelled += status.state == IndexState::Cancelled ? 1 : 0;
  EXPECT_EQ(cancelled, 1U);
  // Together with the count of one, this shows that no progress or completion status follows the
  // cancellation.
  EXPECT_EQ(statuses.back().state, IndexState::Cancelled);
}

TEST_F(ServiceTest, AnUnwritableCacheFolderStillOpensWithAFailedIndex) {
  // A file where the cache folder should be: nothing can be created below it.
  { std::ofstream(cache.path / "blocked") << "x"; }
  service::Service svc(service::ServiceConfig::over(cache.path / "blocked" / "search-index"), log.listener());
  const auto opened = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->archive.warnings.empty());
  // No wait is needed: the failure must be reported by the time `open_archive` returns, and it
  // must be the sole status, with no Indexing before it.
  const auto statuses = log.copy();
  ASSERT_EQ(statuses.size(), 1U);
  EXPECT_EQ(statuses[0].state, IndexState::Failed);
  ASSERT_TRUE(statuses[0].error.has_value());
  EXPECT_TRUE(statuses[0].error->starts_with("the private search cache could not be created: ")) << *statuses[0].error;
  EXPECT_EQ(statuses[0].total, 40U);

  EXPECT_TRUE(svc.list_messages(*opened->initial_folder_id, 0, 5).has_value()) << "browsing still works";
  // A query of spaces asks for nothing, so it succeeds with no rows even without an index, while a
  // real word below fails with the stored index error.
  const auto empty = svc.search("   ", 0, 10);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->rows.empty());
  const auto failed = svc.search("subject", 0, 10);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, ApiErrorCode::INTERNAL);
  EXPECT_EQ(failed.error().message, "Search is not available: " + *statuses[0].error);
}

TEST_F(ServiceTest, SearchFindsIndexedItemsAndClampsTheLimit) {
  auto svc = make_service();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  wait_for_index(svc);
  const std::string subject = pst_writer::synthetic_item_subject(7);
  // The quotes make the subject one phrase under the filter. The limit of 0 tests the lower clamp,
  // which raises it to one row.
  const auto found = svc.search(fmt::format("subject:\"{}\"", subject), 0, 0);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  ASSERT_FALSE(found->rows.empty());
  EXPECT_LE(found->rows.size(), 1U) << "a limit of 0 gives one row";
  // A position of 0 means the row's subject begins with the text searched for.
  EXPECT_EQ(found->rows[0].row.subject.find(subject), 0U);
  EXPECT_FALSE(found->rows[0].row.size_bytes.has_value());
  EXPECT_TRUE(found->rows[0].row.id.starts_with("1."));
  EXPECT_FALSE(found->rows[0].folder_path.empty());
  EXPECT_EQ(found->index.state, IndexState::Complete);

  // The date lies before all the synthetic items, so the filter matches the full 40, and the large
  // limit lets them fit in one page.
  const auto all = svc.search("after:1990-01-01", 0, 1000);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->total, 40U);
  EXPECT_EQ(all->rows.size(), 40U);
}

TEST_F(ServiceTest, AMalformedQueryIsRefusedBeforeTheArchiveIsAskedFor) {
  auto svc = make_service();
  // No archive is open in this test, so getting INVALID_QUERY instead of NO_ARCHIVE_OPEN proves
  // that the query is parsed first. The valid query below then gets the other error.
  const auto result = svc.search("after:", 0, 10);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, ApiErrorCode::INVALID_QUERY);
  const auto no_archive = svc.search("anna", 0, 10);
  ASSERT_FALSE(no_archive.has_value());
  EXPECT_EQ(no_archive.error().code, ApiErrorCode::NO_ARCHIVE_OPEN);
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

TEST_F(ServiceTest, NoQueryReachesAnInternalError) {
  using namespace std::string_literals;
  auto svc = make_service();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  wait_for_index(svc);
  std::string words;
  // 300 distinct words, which is over the limit of 256 terms.
  for (int i = 0; i < 300; ++i) words += fmt::format("w{} ", i);
  std::string controls = "budget";
  // Adds the control characters 0x01 to 0x1F. NUL is left out here and has its own cases below.
  for (char c = 1; c < 0x20; ++c) controls += c;
  controls += "\x7F review";
  const std::string too_many = "The search has more than 256 words and filters. Use 256 or fewer.";
  // Pairs each query with its expected refusal, or nothing if it must succeed. The `s` suffix
  // keeps text after an embedded NUL, which a plain literal would lose. Words and filters share
  // one limit: 128 + 100 + 28 = 256 is accepted, and one more `has:attachment` makes 257 and is
  // refused. The remaining cases cover unbalanced quotes, a very long word, index query operators
  // taken as plain text and invalid UTF-8.
  const struct {
    std::string query;
    std::optional<std::string> error;  // the INVALID_QUERY message, if refused
  } cases[] = {
      {"budget\0review"s, std::nullopt},
      {"from:\0x"s, std::nullopt},
      {"subject:\"budget\0review\""s, std::nullopt},
      {"\"\0\""s, std::nullopt},
      {"\0\0after:2022-01-01\0"s, std::nullopt},
      {"budget \u24B6", std::nullopt},
      {"\u24B6", std::nullopt},
      {words, too_many},
      {repeated("in:x ", 999), too_many},
      {repeated("in:x ", 256), std::nullopt},
      {repeated("budget ", 128) + repeated("from:sender ", 100) + repeated("has:attachment ", 28), std::nullopt},
      {repeated("budget ", 128) + repeated("from:sender ", 100) + repeated("has:attachment ", 29), too_many},
      {repeated("\"", 10001), std::nullopt},
      {repeated("a:\"", 5000), too_many},
      {"\"" + repeated("review ", 2000) + "\"", std::nullopt},
      {std::string(1 << 20, 'b'), std::nullopt},
      {controls, std::nullopt},
      {"NEAR(budget review) OR ^budget -review + * ( ) { } :", std::nullopt},
      {"\xFF\xFE\xC3 \xED\xA0\x80", std::nullopt},
  };
  for (const auto& c : cases) {
    // Some queries are up to a megabyte long, so the failure trace shows just the first 60 bytes.
    SCOPED_TRACE(c.query.substr(0, 60));
    const auto result = svc.search(c.query, 0, 10);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().code, ApiErrorCode::INVALID_QUERY);
      EXPECT_EQ(result.error().message, *c.error);
    } else {
      EXPECT_TRUE(result.has_value()) << result.error().message;
    }
  }
}

TEST_F(ServiceTest, ANulSeparatesTermsAsASpaceDoes) {
  auto svc = make_service();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  wait_for_index(svc);
  // The lengths are given explicitly because a constructor taking just the literal would stop at
  // the NUL. For example, 6 letters, the NUL and 6 letters make 13.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("budget\0review", 13), "budget review"},
      {std::string("subject:\"budget\0review\"", 23), "subject:\"budget review\""},
      {std::string("from:\0budget", 12), "from: budget"},
  };
  for (const auto& [with_nul, with_space] : cases) {
    SCOPED_TRACE(with_space);
    const auto nul = svc.search(with_nul, 0, 500);
    const auto space = svc.search(with_space, 0, 500);
    ASSERT_TRUE(nul.has_value()) << nul.error().message;
    ASSERT_TRUE(space.has_value()) << space.error().message;
    // Without this, two searches that both found nothing would pass the comparison below.
    EXPECT_GT(space->total, 0U);
    EXPECT_EQ(nul->total, space->total);
    // Equal totals could be a coincidence, so the parsed queries are compared as well.
    EXPECT_TRUE(nul->parsed == space->parsed);
  }
}

TEST_F(ServiceTest, ACommandKeepsItsArchiveAcrossACloseAndAReopen) {
  auto svc = make_service();
  const auto opened = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(opened.has_value());
  // Holds the first archive as a running command would, across both the close and the next open.
  auto held = svc.current_archive();
  ASSERT_TRUE(held.has_value());
  svc.close_archive();
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  // The old archive is still whole for the command that holds it.
  service::ForegroundAccess access(*(*held)->source);
  EXPECT_EQ(access.source().item_ids().size(), 40U);
}

}  // namespace

namespace {

TEST_F(ServiceTest, OpeningASecondArchiveEndsTheFirstSessionBetweenRequestAndResult) {
  // The mutex and the vector are declared before the service so that they outlive it, as the
  // callback refers to both.
  std::mutex mutex;
  std::vector<std::size_t> kinds;
  auto config = service::ServiceConfig::over(cache.path / "search-index");
  config.analytics = service::Analytics::create(
      [&](const service::UsageEvent& event) {
        std::lock_guard lock(mutex);
        // The order of the kinds is all this test needs, so the variant index is stored and the
        // event's contents are dropped.
        kinds.push_back(event.index());
      },
      std::nullopt);
  service::Service svc(std::move(config), log.listener());
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  EXPECT_FALSE(svc.open_archive((cache.path / "missing.pst").string()).has_value());

  using service::UsageEvent;
  constexpr auto requested = variant_index<UsageEvent, service::OpenRequested>();
  constexpr auto summary = variant_index<UsageEvent, service::SessionSummary>();
  constexpr auto opened = variant_index<UsageEvent, service::ArchiveOpened>();
  constexpr auto failed = variant_index<UsageEvent, service::OpenFailed>();
  // Declared after `svc`, so it is released before the service is destroyed; an event sent during
  // that destruction can then still take the mutex.
  std::lock_guard lock(mutex);
  // The first open gives requested, opened. The second gives requested, summary, opened, because
  // the first session ends after the request is recorded and before its result. The failed third
  // open gives requested, summary, failed, since it too closes the archive before it.
  EXPECT_EQ(kinds,
            (std::vector<std::size_t>{requested, opened, requested, summary, opened, requested, summary, failed}));
}

}  // namespace

namespace {

/// Every item of every real sample gets a view through the service, and bodies holding HTML show
/// as HTML.
TEST_F(ServiceTest, EveryItemOfTheRealSamplesHasAView) {
  const fs::path samples = QUILLMERE_FIXTURES_DIR;
  std::vector<fs::path> files;
  if (fs::is_directory(samples)) {
    for (const auto& entry : fs::directory_iterator(samples)) {
      if (entry.path().extension() == ".pst") files.push_back(entry.path());
    }
  }
  // A missing folder and one without .pst files are treated alike: the test is skipped, not
  // failed.
  if (files.empty()) GTEST_SKIP() << "no real samples in " << samples << " (set QUILLMERE_FIXTURES_DIR)";
  auto svc = make_service();
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto opened = svc.open_archive(file.string());
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    const auto archive = svc.current_archive();
    ASSERT_TRUE(archive.has_value());
    std::vector<std::uint32_t> items;
    // Runs parallel to `items`, so entry i tells whether item i has an HTML body.
    std::vector<bool> has_html;
    {
      // The access ends with this block, before any view is requested from the service.
      service::ForegroundAccess access(*(*archive)->source);
      items = access.source().item_ids();
      for (const auto nid : items) {
        auto record = access.source().read_item(nid);
        // An unreadable record still adds a false entry, which keeps the two vectors aligned.
        has_html.push_back(record && record->bodies.html.has_value());
      }
    }
    std::size_t viewed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto view = svc.get_message(service::format_item_id((*archive)->generation, items[i]), {});
      if (!view) {
        // Real samples may hold damaged items, so a failed view is tolerated as long as it carries
        // this title.
        EXPECT_EQ(view.error().title, "This item could not be read") << items[i];
        continue;
      }
      ++viewed;
      // The default is an index into `bodies`: the first one when there is any, or -1 when the
      // list is empty.
      EXPECT_EQ(view->default_body, view->bodies.empty() ? -1 : 0);
      if (has_html[i]) {
        ASSERT_FALSE(view->bodies.empty()) << items[i];
        // HTML must come first, which combined with the default index of 0 makes it the body
        // shown.
        EXPECT_EQ(view->bodies[0].kind, service::BodyKind::Html) << items[i];
      }
      for (const auto& attachment : view->attachments) {
        if (!attachment.can_open) continue;
        // The path selects an attachment by its index. One element reaches an attachment directly
        // on the item, while the empty path used above means the item itself.
        const std::vector<std::uint64_t> path{attachment.index};
        EXPECT_TRUE(svc.get_message(view->id, path).has_value()) << items[i] << " attachment " << attachment.index;
      }
    }
    // Keeps a sample in which no item could be viewed from passing through the tolerated errors.
    EXPECT_GT(viewed, 0U);
  }
}

TEST_F(ServiceTest, ViewsOfIdsFromAnEarlierOpenOrOfFoldersAreRefused) {
  auto svc = make_service();
  const auto first = svc.open_archive(synthetic_archive(40).string());
  ASSERT_TRUE(first.has_value());
  // The generation is written by hand as 1 because this is the first open of a new service.
  const std::string item = service::format_item_id(1, pst_writer::synthetic_item_nid(0));
  const auto view = svc.get_message(item, {});
  ASSERT_TRUE(view.has_value()) << view.error().message;
  EXPECT_EQ(view->id, item);
  EXPECT_FALSE(view->folder_path.empty());
  EXPECT_FALSE(svc.get_message(*first->initial_folder_id, {}).has_value()) << "a folder is not an item";
  ASSERT_TRUE(svc.open_archive(synthetic_archive(40).string()).has_value());
  // The same id worked before the second open. The item still exists in the file, but the open
  // archive is now generation 2.
  const auto stale = svc.get_message(item, {});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().code, ApiErrorCode::ITEM_NOT_FOUND);
}

}  // namespace
