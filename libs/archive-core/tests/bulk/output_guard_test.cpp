// output_guard_test.cpp - no output of any exporter reaches the source archive, whatever name
// it has in the destination (hard links at every name the runs write or replace), no link
// redirects a partial file, refused or unwritable destinations give their texts, and a
// destination someone else prepared (symbolic links at the folder and file names a run uses,
// devices, FIFOs and sockets under them) changes nothing outside it: nothing is written
// through, what was planted stays, and every refusal is reported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>

#include <fmt/core.h>

#include "archive/export/export_items.hpp"
#include "archive/export/extract_attachments.hpp"
#include "bulk_test_support.hpp"
#include "scratch_folder.hpp"
#include "special_files.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;
namespace fs = std::filesystem;

// Tests search for this text inside a longer one: in the run's error when the whole run stops, or
// in notices.jsonl when only single items fail.
constexpr std::string_view kRefused = "the output location must be different from the source archive";

enum class Exporter { Eml, Mbox, Attachments };
// What a test plants in the destination before a run.
enum class Plant { FolderLink, FileLink, Device, Fifo, Socket };

// This is the system text of ELOOP, which an open with O_NOFOLLOW gives when the last part of the
// path is a symbolic link.
constexpr const char* kLoop = "Too many levels of symbolic links";
// The system text of ENOTDIR, expected when a device, FIFO or socket sits where a run needs a
// folder.
constexpr const char* kNotAFolder = "Not a directory";
// Not a system error text: the exporters give it for a link as well as for a device, FIFO or
// socket found at a final file name.
constexpr const char* kNotAFile = "the output file is not a regular file";
// The system text of ENXIO, which a non-blocking open for writing gives on a FIFO that no process
// reads. A blocking open would wait there and hang the test.
constexpr const char* kNoReader = "No such device or address";
// Both markers are negative because they share the table's columns with counts of failed items,
// where 0 already means that the plant is not in the way.
constexpr int kNotRun = -1;
constexpr int kAborts = -2;

const char* name_of(Exporter exporter) {
  switch (exporter) {
    case Exporter::Eml:
      return "EML";
    case Exporter::Mbox:
      return "mbox";
    case Exporter::Attachments:
      return "attachments";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new exporter lacks its case.
  return "";
}

// Gives the three exporters one signature, so a table can name the exporter as data. EML and mbox
// are the same call and differ only in its bool argument.
std::expected<ExportReport, std::string> run(Exporter exporter, ArchiveSource& source,
                                             const std::filesystem::path& destination) {
  if (exporter == Exporter::Attachments) return extract_attachments(source, destination, {});
  return export_items(source, destination, exporter == Exporter::Mbox, {});
}

// Two items in the inbox, only the first with an attachment. The tables rest on this: a blocked
// inbox fails 2 items for EML but 1 for attachments, and names such as 000001-Hello/a.pdf come
// from the item order, the subject and the attachment name. Changing the items here means changing
// those paths and counts.
struct GuardArchive {
  TestArchive archive;
  ArchiveSource* source = nullptr;
  GuardArchive() {
    pm::MessageDraft hello = simple_mail("Hello");
    hello.attachments.push_back(pm::AttachmentDraft::file("a.pdf", Bytes{'p', 'd', 'f'}));
    archive.add_item(item_nid(0), hello);
    archive.add_item(item_nid(1), simple_mail("World"));
    // Opened last, once both items are in. The pointer refers to what this object's own archive
    // returned, so a copy of the struct would still point at the original's source.
    source = &archive.open();
  }
};

// Plants `plant` at `path`; false (with the reason in `skipped`) when the system does not allow it.
bool plant_at(Plant plant, const fs::path& path, const fs::path& elsewhere, std::string& skipped) {
  // The parents are made as real folders, so only the last part of the path is the plant. For a
  // link at depth 3, the two folders above it are ordinary ones.
  fs::create_directories(path.parent_path());
  // A default-made expected<void> counts as success, so the two link cases need not set it; their
  // filesystem calls throw on failure instead.
  std::expected<void, std::string> made;
  switch (plant) {
    case Plant::FolderLink:
      fs::create_directory_symlink(elsewhere / "folder", path);
      break;
    case Plant::FileLink:
      fs::create_symlink(elsewhere / "victim.txt", path);
      break;
    case Plant::Device:
      // Making a device node usually needs privileges, so this failure alone fills `skipped`. A
      // FIFO or socket that cannot be made leaves it empty and fails the expectation below.
      if (made = make_null_device(path); !made) skipped = "mknod is not permitted here: " + made.error();
      break;
    case Plant::Fifo:
      made = make_fifo(path);
      break;
    case Plant::Socket:
      made = make_socket_file(path);
      break;
  }
  // The streamed message is evaluated only when the expectation fails, and then `made` holds an
  // error, so error() is valid here.
  EXPECT_TRUE(made.has_value() || !skipped.empty()) << path << ": " << made.error();
  return made.has_value();
}

// Every name below `folder` with its bytes (a link as its target), to compare before and after.
std::map<std::string, std::string> contents_below(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  // The iterator does not follow folder links by default, so a link is listed as an entry and
  // nothing behind it is visited.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // Links must be tested first: is_regular_file() follows them, and a link to a file would
    // otherwise be recorded with its target's bytes.
    if (entry.is_symlink()) {
      contents[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[name] = read_file(entry.path());
    } else {
      // Folders and special files are recorded by name only; reading a FIFO here could block.
      contents[name] = "";
    }
  }
  return contents;
}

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
    // A hard link cannot cross file systems, so the test archive and the scratch folder must share
    // one; otherwise this call throws and the test fails.
    std::filesystem::create_hard_link(archive_path, link);

    auto report = run(c.exporter, *guard.source, out.path());
    EXPECT_EQ(fingerprint(archive_path), before) << "the archive's bytes and time are unchanged";
    // The fingerprint alone would miss a replaced link: a rename over it leaves the archive's
    // bytes alone but gives the name a new file. equivalent() checks that both names still lead to
    // the same one.
    EXPECT_TRUE(std::filesystem::equivalent(link, archive_path)) << "the link was not replaced";
    if (c.aborts) {
      ASSERT_FALSE(report.has_value());
      EXPECT_NE(report.error().find(kRefused), std::string::npos) << report.error();
      continue;
    }
    ASSERT_TRUE(report.has_value()) << report.error();
    // Inbox.mbox takes both items, so a refusal there fails 2. The EML and attachment cases block
    // the output of one item, and the other item does not fail.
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
  // The partial name replaces the extension: 000001-Hello.eml is written as 000001-Hello.partial,
  // and a.pdf as a.partial. If that naming changes, these links no longer lie in the runs' way and
  // the counts below fail.
  std::filesystem::create_symlink(victim, folder / "000001-Hello.partial");
  std::filesystem::create_symlink(victim, folder / "000001-Hello" / "a.partial");

  auto eml = export_items(*guard.source, out.path(), false, {});
  ASSERT_TRUE(eml.has_value()) << eml.error();
  EXPECT_EQ(eml->failed_items, 1U);
  // This run starts in a folder that already holds the EML run's files, and must still finish and
  // report its own failure.
  auto extracted = extract_attachments(*guard.source, out.path(), {});
  ASSERT_TRUE(extracted.has_value()) << extracted.error();
  // Counts attachments, not items, unlike the check on the EML run above.
  EXPECT_EQ(extracted->attachments.failed, 1U);
  EXPECT_EQ(read_file(victim), "keep me");
}

TEST(OutputGuard, RefusedAndUnwritableDestinationsGiveTheirTexts) {
  GuardArchive guard;
  const std::filesystem::path archive_path = guard.source->path();
  const Fingerprint before = fingerprint(archive_path);
  ScratchFolder out;
  write_text_file(out.path() / "plain-file", "x");
  // A folder at a name where the run has to create a file makes that open fail with "Is a
  // directory".
  std::filesystem::create_directories(out.path() / "items-in-the-way" / "items.jsonl");
  std::filesystem::create_directories(out.path() / "manifest-in-the-way" / "manifest.csv.partial");
  // Here the manifest's partial file can be written and only the final rename fails, because a
  // file cannot replace a folder. The expected text therefore lacks the "manifest: " prefix that a
  // failed creation carries.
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
    // The exporters must agree on the exact text. They share the destination, so the second and
    // third also meet whatever the earlier runs left there.
    for (const Exporter exporter : {Exporter::Eml, Exporter::Mbox, Exporter::Attachments}) {
      auto report = run(exporter, *guard.source, c.destination);
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(report.error(), c.error);
    }
  }
  // A folder even the superuser cannot write into.
  if (std::filesystem::is_directory("/sys/kernel") && ::access("/sys/kernel", W_OK) != 0) {
    // The folder exists, so the run gets past the "output directory" step and fails at its first
    // report files. The part is left out where the folder is missing or this process may write to
    // it.
    auto report = run(Exporter::Eml, *guard.source, "/sys/kernel");
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error(), "cannot create report files: Permission denied");
  }
  EXPECT_EQ(fingerprint(archive_path), before);
}

TEST(OutputGuard, PlantedLinksAndSpecialFilesAreNeverWrittenThroughAndAlwaysReported) {
  const std::string top = "Top of Personal Folders";
  const std::string inbox = top + "/Inbox";
  const std::string report_files = "cannot create report files: ";
  // For each exporter: kNotRun, kAborts (the run fails with `reason` as its error), or the
  // number of failed items (each reports `reason` in notices.jsonl; 0: the plant is not in
  // that run's way and stays as it was).
  const struct {
    const char* what;
    Plant plant;
    std::string path;
    // Compared as the whole error when the run aborts, but only searched for in notices.jsonl when
    // items fail.
    std::string reason;
    // With the link at Inbox, EML fails 2 and attachments 1, but mbox 0, since it writes
    // Inbox.mbox beside that folder. With the link at Inbox/000001-Hello, EML fails 0, because its
    // file 000001-Hello.eml also lies beside the folder, while the attachment belongs inside it
    // and fails.
    int eml, mbox, attachments;
  } cases[] = {
      {"a folder link at depth 1", Plant::FolderLink, top, kLoop, 2, 2, 1},
      {"a folder link at depth 2", Plant::FolderLink, inbox, kLoop, 2, 0, 1},
      {"a folder link at depth 3", Plant::FolderLink, inbox + "/000001-Hello", kLoop, 0, kNotRun, 1},
      {"a file link at a folder name", Plant::FileLink, inbox, kLoop, 2, kNotRun, 1},
      {"a device at a folder name", Plant::Device, top, kNotAFolder, 2, 2, 1},
      {"a FIFO at a folder name", Plant::Fifo, inbox, kNotAFolder, 2, kNotRun, 1},
      {"a socket at a folder name", Plant::Socket, inbox, kNotAFolder, 2, kNotRun, 1},
      {"a link at items.jsonl", Plant::FileLink, "items.jsonl", report_files + kNotAFile, kAborts, kAborts, kAborts},
      {"a link at attachments.jsonl", Plant::FileLink, "attachments.jsonl", report_files + kNotAFile, kAborts, kAborts,
       kAborts},
      {"a link at notices.jsonl", Plant::FileLink, "notices.jsonl", report_files + kNotAFile, kAborts, kAborts,
       kAborts},
      {"a link at a detail file's partial name", Plant::FileLink, "items.partial", report_files + kLoop, kAborts,
       kNotRun, kNotRun},
      {"a FIFO at notices.jsonl", Plant::Fifo, "notices.jsonl", report_files + kNotAFile, kNotRun, kAborts, kNotRun},
      {"a device at items.jsonl", Plant::Device, "items.jsonl", report_files + kNotAFile, kNotRun, kNotRun, kAborts},
      {"a link at the manifest", Plant::FileLink, "manifest.csv", kNotAFile, kAborts, kAborts, kAborts},
      {"a link at the manifest's partial name", Plant::FileLink, "manifest.csv.partial",
       std::string("manifest: ") + kLoop, kAborts, kAborts, kAborts},
      {"a link at the report", Plant::FileLink, "export-report.json", kNotAFile, kAborts, kAborts, kAborts},
      {"a link at the report's partial name", Plant::FileLink, "export-report.partial", kLoop, kAborts, kAborts,
       kAborts},
      {"a socket at the report", Plant::Socket, "export-report.json", kNotAFile, kAborts, kNotRun, kNotRun},
      {"a link at an EML name", Plant::FileLink, inbox + "/000001-Hello.eml", kNotAFile, 1, kNotRun, kNotRun},
      {"a link at an EML partial name", Plant::FileLink, inbox + "/000002-World.partial", kLoop, 1, kNotRun, kNotRun},
      {"a device at an EML name", Plant::Device, inbox + "/000002-World.eml", kNotAFile, 1, kNotRun, kNotRun},
      {"a FIFO at an EML name", Plant::Fifo, inbox + "/000001-Hello.eml", kNotAFile, 1, kNotRun, kNotRun},
      {"a link at an mbox name", Plant::FileLink, top + "/Inbox.mbox", kLoop, kNotRun, 2, kNotRun},
      {"a FIFO at an mbox name", Plant::Fifo, top + "/Inbox.mbox", kNoReader, kNotRun, 2, kNotRun},
      {"a link at an attachment name", Plant::FileLink, inbox + "/000001-Hello/a.pdf", kNotAFile, kNotRun, kNotRun, 1},
      {"a link at an attachment's partial name", Plant::FileLink, inbox + "/000001-Hello/a.partial", kLoop, kNotRun,
       kNotRun, 1},
      {"a device at an attachment name", Plant::Device, inbox + "/000001-Hello/a.pdf", kNotAFile, kNotRun, kNotRun, 1},
      {"a socket at an attachment name", Plant::Socket, inbox + "/000001-Hello/a.pdf", kNotAFile, kNotRun, kNotRun, 1},
  };
  for (const auto& c : cases) {
    for (const Exporter exporter : {Exporter::Eml, Exporter::Mbox, Exporter::Attachments}) {
      const int expected = exporter == Exporter::Eml ? c.eml : exporter == Exporter::Mbox ? c.mbox : c.attachments;
      if (expected == kNotRun) continue;
      SCOPED_TRACE(fmt::format("{} through the {} export", c.what, name_of(exporter)));
      // Archive, destination and link targets are new for each exporter, so no run sees what an
      // earlier one left.
      GuardArchive archive;
      const Fingerprint archive_before = fingerprint(archive.source->path());
      ScratchFolder out;
      ScratchFolder elsewhere;
      write_text_file(elsewhere.path() / "victim.txt", "keep me");
      // Both link targets exist before planting, so a run that followed a link would reach a real
      // file or folder and the change would show in the comparison below.
      fs::create_directory(elsewhere.path() / "folder");
      const fs::path planted = out.path() / c.path;
      std::string skipped;
      if (!plant_at(c.plant, planted, elsewhere.path(), skipped)) {
        if (skipped.empty()) continue;  // the failure is already recorded
        // Printed rather than raised with GTEST_SKIP, which would return from the test and drop
        // the remaining cases.
        std::printf("[ SKIPPED  ] %s: %s\n", c.what, skipped.c_str());
        continue;
      }
      // Both snapshots are taken after planting, so that making the plant does not count as a
      // change.
      const auto elsewhere_before = contents_below(elsewhere.path());
      const auto object_before = object_at(planted);

      auto report = run(exporter, *archive.source, out.path());

      EXPECT_EQ(contents_below(elsewhere.path()), elsewhere_before) << "nothing outside the destination changed";
      // Holds for every expected outcome, including 0: a plant that is not in the run's way must
      // not be tidied away either.
      EXPECT_EQ(object_at(planted), object_before) << "what was planted is still there, not replaced";
      EXPECT_EQ(fingerprint(archive.source->path()), archive_before);
      if (expected == kAborts) {
        ASSERT_FALSE(report.has_value());
        EXPECT_EQ(report.error(), c.reason);
        continue;
      }
      ASSERT_TRUE(report.has_value()) << report.error();
      // The cast cannot wrap: kNotRun and kAborts, the only negative values, have both left the
      // loop body by now.
      EXPECT_EQ(report->failed_items, static_cast<std::uint64_t>(expected));
      const std::string notices = read_file(out.path() / "notices.jsonl");
      if (expected > 0) {
        EXPECT_EQ(report->status, ExportStatus::Incomplete) << "never completed silently";
        EXPECT_NE(notices.find(c.reason), std::string::npos) << notices;
      } else {
        // Only this reason must be absent; other notices are allowed.
        EXPECT_EQ(notices.find(c.reason), std::string::npos) << notices;
      }
      expect_ledger_files_consistent(out.path());
    }
  }
}

}  // namespace
}  // namespace archive
