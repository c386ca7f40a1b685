// save_fixture.hpp - a service with a small archive open, a scratch folder to save into, and
// the checks every save test makes afterwards: the archive's bytes and modification time are
// what they were before the first save.
//
// Item 0 holds one attachment of each content kind, in this order: a 20000-byte file in data
// blocks, an empty file, an attached message (holding a file and a further attached message),
// an OLE object, a link, a missing content, and a file whose data tree declares 200 bytes but
// holds 100. Item 1 is a plain mail.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pst_writer/ltp/property_context_writer.hpp"
#include "pst_writer/messaging/declared_attachment.hpp"
#include "pst_writer/messaging/property_tags.hpp"
#include "python_checker.hpp"
#include "scratch_folder.hpp"
#include "service/session/service.hpp"
#include "service_archive.hpp"
#include "session/item_id.hpp"

namespace save_test {

namespace fs = std::filesystem;
namespace st = service::testing;
namespace pm = pst_writer::messaging;
namespace pw = pst_writer;
namespace ltp = pst_writer::ltp;

enum Attachment : std::uint64_t { kReport, kEmpty, kMessage, kOle, kLink, kMissing, kShort, kCount };

inline constexpr std::uint64_t kReportSize = 20000;
inline constexpr std::uint64_t kShortDeclared = 200;
inline constexpr std::uint64_t kShortHeld = 100;

inline pw::Bytes counting_bytes(std::size_t size, unsigned salt = 0) {
  pw::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + salt);
  return bytes;
}

inline std::string as_text(const pw::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

inline pm::MessageDraft mail(std::string subject) {
  pm::MessageDraft draft{.message_class = "IPM.Note", .subject = std::move(subject)};
  draft.sender = {.name = "Ann Example", .address_type = "SMTP", .email = "ann@example.com", .smtp = "ann@example.com"};
  draft.recipients.push_back({.type = 1,
                              .display_name = "Bob",
                              .address_type = "SMTP",
                              .email = "bob@example.com",
                              .smtp = "bob@example.com"});
  draft.submit_time = 133'000'000'000'000'000ULL;
  draft.delivery_time = 133'000'000'000'000'000ULL;
  draft.internet_message_id = "<" + *draft.subject + "@example.com>";
  draft.body = "Hello,\r\nsee attached.\r\n";
  return draft;
}

/// An attachment object at 1-based position `position` whose data is a tree that declares
/// more bytes than its one block holds.
inline void add_short_attachment(pw::ArchiveBuilder& builder, pm::MessageDraft& draft, std::uint32_t position) {
  pm::add_declared_attachment(builder, draft, position, "short.bin", {counting_bytes(kShortHeld)},
                              static_cast<std::uint32_t>(kShortDeclared));
}

inline void add_items(st::ServiceArchive& archive) {
  pm::MessageDraft innermost = mail("Innermost");
  innermost.attachments.push_back(pm::AttachmentDraft::file("deep.txt", {'d', 'e', 'e', 'p'}));
  pm::MessageDraft inner = mail("Inner");
  inner.attachments.push_back(pm::AttachmentDraft::file("inner.txt", {'i', 'n'}));
  inner.attachments.push_back(pm::AttachmentDraft::message(innermost));

  pm::MessageDraft outer = mail("Report");
  outer.attachments.push_back(pm::AttachmentDraft::file("report.pdf", counting_bytes(kReportSize)));
  outer.attachments.push_back(pm::AttachmentDraft::file("empty.txt", {}, ltp::Placement::Heap));
  outer.attachments.push_back(pm::AttachmentDraft::message(inner));
  pm::AttachmentDraft ole;
  ole.method = pm::attach_method::kStorage;
  ole.data = pm::attachment_data::Storage{counting_bytes(64)};
  outer.attachments.push_back(ole);
  pm::AttachmentDraft link;
  link.method = pm::attach_method::kByReference;
  link.long_filename = "outside.doc";
  link.pathname = "C:\\outside.doc";
  outer.attachments.push_back(link);
  pm::AttachmentDraft missing;
  missing.method = pm::attach_method::kByValue;
  missing.long_filename = "gone.txt";
  outer.attachments.push_back(missing);
  add_short_attachment(archive.builder(), outer, static_cast<std::uint32_t>(kShort + 1));
  archive.add_item(st::item_nid(0), outer);
  archive.add_item(st::item_nid(1), mail("Plain"));
}

/// Size, modification time and bytes of a file.
struct FileState {
  std::string bytes;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

inline FileState file_state(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {archive::testing::read_file(path), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

/// SHA-256 of a file as the system's sha256sum tool gives it.
inline std::string sha256sum(const fs::path& path) {
  const auto run = archive::testing::run_program({"/usr/bin/sha256sum", path.string()});
  EXPECT_EQ(run.exit_code, 0);
  return run.output.substr(0, 64);
}

/// What Python's email package saw in the file: the checker's JSON report.
inline nlohmann::json read_back(const fs::path& file) {
  const auto run = archive::testing::run_checker("check_mime.py", {file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  auto report = nlohmann::json::parse(run.output, nullptr, false);
  EXPECT_FALSE(report.is_discarded()) << run.output;
  EXPECT_EQ(report["defects"], nlohmann::json::array()) << file;
  EXPECT_EQ(report["bare_line_ends"], 0) << file;
  return report;
}

/// The names in a folder, in order.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    add_items(archive_);
    archive_path_ = archive_.path();
    before_ = file_state(archive_path_);
    auto config = service::ServiceConfig::over(scratch_.path() / "cache");
    config.analytics = service::Analytics::create(
        [this](const service::UsageEvent& event) {
          std::lock_guard lock(events_mutex_);
          if (const auto* summary = std::get_if<service::SessionSummary>(&event)) summaries_.push_back(*summary);
        },
        std::nullopt);
    svc_.emplace(std::move(config), [](const service::IndexStatus&) {});
    auto opened = svc_->open_archive(archive_path_.string());
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    fs::create_directories(out_folder());
    out_folder_ = fs::canonical(out_folder());
  }
  void TearDown() override {
    // Whatever a test did, the archive is as it was.
    EXPECT_EQ(file_state(archive_path_), before_) << "the archive file changed";
  }

  [[nodiscard]] service::Service& svc() { return *svc_; }
  [[nodiscard]] const fs::path& archive_path() const { return archive_path_; }
  [[nodiscard]] fs::path out_folder() const { return out_folder_.empty() ? scratch_.path() / "out" : out_folder_; }
  [[nodiscard]] fs::path out(const std::string& name) const { return out_folder() / name; }
  [[nodiscard]] static std::string id(std::uint32_t nid) { return service::format_item_id(1, nid); }
  [[nodiscard]] static std::string report_id() { return id(st::item_nid(0)); }

  [[nodiscard]] std::vector<service::SessionSummary> summaries() {
    std::lock_guard lock(events_mutex_);
    return summaries_;
  }

 private:
  archive::testing::ScratchFolder scratch_;
  st::ServiceArchive archive_;
  fs::path archive_path_;
  fs::path out_folder_;
  FileState before_;
  std::mutex events_mutex_;
  std::vector<service::SessionSummary> summaries_;
  std::optional<service::Service> svc_;
};

}  // namespace save_test
