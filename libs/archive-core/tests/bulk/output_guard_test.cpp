// output_guard_test.cpp - no output of any exporter reaches the source archive, whatever name
// it has in the destination (hard links at every name the runs write or replace), no link
// redirects a partial file, and refused or unwritable destinations give their texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fmt/core.h>

#include "archive/export/export_items.hpp"
#include "archive/export/extract_attachments.hpp"
#include "bulk_test_support.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;

constexpr std::string_view kRefused = "the output location must be different from the source archive";

enum class Exporter { Eml, Mbox, Attachments };

std::expected<ExportReport, std::string> run(Exporter exporter, ArchiveSource& source,
                                             const std::filesystem::path& destination) {
  if (exporter == Exporter::Attachments) return extract_attachments(source, destination, {});
  return export_items(source, destination, exporter == Exporter::Mbox, {});
}

struct GuardArchive {
  TestArchive archive;
  ArchiveSource* source = nullptr;
  GuardArchive() {
    pm::MessageDraft hello = simple_mail("Hello");
    hello.attachments.push_back(pm::AttachmentDraft::file("a.pdf", Bytes{'p', 'd', 'f'}));
    archive.add_item(item_nid(0), hello);
    archive.add_item(item_nid(1), simple_mail("World"));
    source = &archive.open();
  }
};

TEST(OutputGuard, NoOutputNameReachesTheArchive) {
  const std::string inbox = "Top of Personal Folders/Inbox/";
  const struct {
    const char* what;
    Exporter exporter;
    std::string link;      // where the archive's hard link sits in the destination
    bool aborts;           // the run as a whole stops, with the refusal in its error
    std::uint64_t failed;  // else: items that fail with the refusal
  } cases[] = {
      {"an EML partial file", Exporter::Eml, inbox + "000001-Hello.partial", false, 1},
      {"an EML file replaced by rename", Exporter::Eml, inbox + "000002-World.eml", false, 1},
      {"an mbox file", Exporter::Mbox, "Top of Personal Folders/Inbox.mbox", false, 2},
      {"an attachment's partial file", Exporter::Attachments, inbox + "000001-Hello/a.partial", false, 1},
      {"an attachment file replaced by rename", Exporter::Attachments, inbox + "000001-Hello/a.pdf", false, 1},
      {"a ledger detail file", Exporter::Eml, "notices.jsonl", true, 0},
      {"the manifest's partial file", Exporter::Mbox, "manifest.csv.partial", true, 0},
      {"the manifest", Exporter::Attachments, "manifest.csv", true, 0},
      {"the report's partial file", Exporter::Eml, "export-report.partial", true, 0},
      {"the report", Exporter::Eml, "export-report.json", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuardArchive guard;
    const std::filesystem::path archive_path = guard.source->path();
    const Fingerprint before = fingerprint(archive_path);
    ScratchFolder out;
    const auto link = out.path() / c.link;
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_hard_link(archive_path, link);

    auto report = run(c.exporter, *guard.source, out.path());
    EXPECT_EQ(fingerprint(archive_path), before) << "the archive's bytes and time are unchanged";
    EXPECT_TRUE(std::filesystem::equivalent(link, archive_path)) << "the link was not replaced";
    if (c.aborts) {
      ASSERT_FALSE(report.has_value());
      EXPECT_NE(report.error().find(kRefused), std::string::npos) << report.error();
      continue;
    }
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->failed_items, c.failed);
    const std::string notices = read_file(out.path() / "notices.jsonl");
    EXPECT_NE(notices.find(kRefused), std::string::npos) << notices;
    expect_ledger_files_consistent(out.path());
  }
}

TEST(OutputGuard, APlantedLinkNeverRedirectsAPartialFile) {
  GuardArchive guard;
  ScratchFolder out;
  ScratchFolder elsewhere;
  const auto victim = elsewhere.path() / "victim.txt";
  write_text_file(victim, "keep me");
  const auto folder = out.path() / "Top of Personal Folders" / "Inbox";
  std::filesystem::create_directories(folder / "000001-Hello");
  std::filesystem::create_symlink(victim, folder / "000001-Hello.partial");
  std::filesystem::create_symlink(victim, folder / "000001-Hello" / "a.partial");

  auto eml = export_items(*guard.source, out.path(), false, {});
  ASSERT_TRUE(eml.has_value()) << eml.error();
  EXPECT_EQ(eml->failed_items, 1U);
  auto extracted = extract_attachments(*guard.source, out.path(), {});
  ASSERT_TRUE(extracted.has_value()) << extracted.error();
  EXPECT_EQ(extracted->attachments.failed, 1U);
  EXPECT_EQ(read_file(victim), "keep me");
}

TEST(OutputGuard, RefusedAndUnwritableDestinationsGiveTheirTexts) {
  GuardArchive guard;
  const std::filesystem::path archive_path = guard.source->path();
  const Fingerprint before = fingerprint(archive_path);
  ScratchFolder out;
  write_text_file(out.path() / "plain-file", "x");
  std::filesystem::create_directories(out.path() / "items-in-the-way" / "items.jsonl");
  std::filesystem::create_directories(out.path() / "manifest-in-the-way" / "manifest.csv.partial");
  std::filesystem::create_directories(out.path() / "rename-in-the-way" / "manifest.csv" / "full");
  const struct {
    const char* what;
    std::filesystem::path destination;
    std::string error;
  } cases[] = {
      {"the archive itself", archive_path, "output directory: Not a directory"},
      {"below a plain file", out.path() / "plain-file" / "sub", "output directory: Not a directory"},
      {"detail file cannot be created", out.path() / "items-in-the-way", "cannot create report files: Is a directory"},
      {"manifest cannot be created", out.path() / "manifest-in-the-way", "manifest: Is a directory"},
      {"manifest cannot be renamed", out.path() / "rename-in-the-way", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Exporter exporter : {Exporter::Eml, Exporter::Mbox, Exporter::Attachments}) {
      auto report = run(exporter, *guard.source, c.destination);
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(report.error(), c.error);
    }
  }
  // A folder even the superuser cannot write into.
  if (std::filesystem::is_directory("/sys/kernel") && ::access("/sys/kernel", W_OK) != 0) {
    auto report = run(Exporter::Eml, *guard.source, "/sys/kernel");
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error(), "cannot create report files: Permission denied");
  }
  EXPECT_EQ(fingerprint(archive_path), before);
}

}  // namespace
}  // namespace archive
