// save_attachment_test.cpp - saving single attachments through the service: the bytes and
// digest that land, the refusals by content kind, failed writes that leave nothing behind,
// and the usage count.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "save_fixture.hpp"
#include "service/save/save_destination.hpp"

namespace save_test {
namespace {

using service::ApiErrorCode;
using archive::testing::read_file;
using archive::testing::write_text_file;

// Paths name the message that holds the attachment, and the index is passed separately. The empty
// path is the item itself, and kInReport leads through a plain file, so it never reaches a
// message.
const std::vector<std::uint64_t> kTop;
const std::vector<std::uint64_t> kInMessage{kMessage};
const std::vector<std::uint64_t> kInReport{kReport};

using SaveAttachment = SaveFixture;

TEST_F(SaveAttachment, BytesAndDigestMatchTheArchiveAtEveryDepth) {
  // For deep.txt the path {kMessage, 1} enters two nested messages, and index 0 then picks the
  // attachment in the inner one. The empty file makes sure that zero bytes still produce a file
  // and a digest.
  const struct {
    const char* name;
    std::vector<std::uint64_t> path;
    std::uint64_t index;
    std::string expected;
  } cases[] = {
      {"report.pdf", {}, kReport, as_text(counting_bytes(kReportSize))},
      {"empty.txt", {}, kEmpty, ""},
      {"inner.txt", {kMessage}, 0, "in"},
      {"deep.txt", {kMessage, 1}, 0, "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = out(c.name);
    const auto saved = svc().save_attachment(report_id(), c.path, c.index, target.string());
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    EXPECT_EQ(saved->path, target.string());
    EXPECT_EQ(saved->bytes, c.expected.size());
    EXPECT_EQ(read_file(target), c.expected);
    // The digest reported by the service is compared with one computed from the file on disk, so
    // it must describe the bytes that landed.
    EXPECT_EQ(saved->sha256, sha256sum(target));
  }
  // A fixed digest for the empty attachment checks the service without relying on the sha256sum
  // helper used in the loop.
  EXPECT_EQ(svc().save_attachment(report_id(), kTop, kEmpty, out("again.txt").string())->sha256,
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(names_in(out_folder()),
            (std::vector<std::string>{"again.txt", "deep.txt", "empty.txt", "inner.txt", "report.pdf"}))
      << "no partial file is left";
}

TEST_F(SaveAttachment, AttachmentsThatAreNotFilesAreRefusedByKind) {
  const std::string kHint = "Other attachments of this message can still be saved.";
  // The attached message holds indexes 0 and 1, so 2 is the first one past its end. UINT64_MAX
  // guards the range check against overflow: adding one to it would wrap to 0 and look valid. A
  // wrong path or index is reported as not found, while an attachment that exists but is no file
  // gets a message for its kind.
  const struct {
    std::vector<std::uint64_t> path;
    std::uint64_t index;
    ApiErrorCode code;
    std::string title;
    std::string message;
  } cases[] = {
      {{}, kCount, ApiErrorCode::ITEM_NOT_FOUND, "Item not found",
       "This item is not in the open archive. It may belong to an archive that has since been closed."},
      {{}, UINT64_MAX, ApiErrorCode::ITEM_NOT_FOUND, "Item not found",
       "This item is not in the open archive. It may belong to an archive that has since been closed."},
      {{kReport}, 0, ApiErrorCode::ITEM_NOT_FOUND, "Item not found",
       "This item is not in the open archive. It may belong to an archive that has since been closed."},
      {{kMessage}, 2, ApiErrorCode::ITEM_NOT_FOUND, "Item not found",
       "This item is not in the open archive. It may belong to an archive that has since been closed."},
      {{}, kMessage, ApiErrorCode::ATTACHMENT_NOT_SAVABLE, "This attachment cannot be saved",
       "This is an attached message. Open it, or save it as an .eml file."},
      {{kMessage}, 1, ApiErrorCode::ATTACHMENT_NOT_SAVABLE, "This attachment cannot be saved",
       "This is an attached message. Open it, or save it as an .eml file."},
      {{}, kOle, ApiErrorCode::ATTACHMENT_NOT_SAVABLE, "This attachment cannot be saved",
       "Unsupported embedded Outlook object: it cannot be saved in this version."},
      {{}, kLink, ApiErrorCode::ATTACHMENT_NOT_SAVABLE, "This attachment cannot be saved",
       "This attachment is only a link to a file outside the archive."},
      {{}, kMissing, ApiErrorCode::ATTACHMENT_NOT_SAVABLE, "This attachment cannot be saved",
       "The content of this attachment is missing or damaged in the archive."},
  };
  for (const auto& c : cases) {
    // The expected texts repeat between cases, so the trace gives the path length and index to
    // tell them apart.
    SCOPED_TRACE(fmt::format("path {} index {}", c.path.size(), c.index));
    const auto saved = svc().save_attachment(report_id(), c.path, c.index, out("x.bin").string());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, c.code);
    EXPECT_EQ(saved.error().title, c.title);
    EXPECT_EQ(saved.error().message, c.message);
    // The hint about other attachments is expected only where the message itself was found.
    if (c.code == ApiErrorCode::ATTACHMENT_NOT_SAVABLE) {
      EXPECT_EQ(saved.error().hint, kHint);
    }
  }
  EXPECT_TRUE(names_in(out_folder()).empty()) << "nothing is written for a refused attachment";
}

TEST_F(SaveAttachment, IdsThatNameNoItem) {
  // Besides the empty and the malformed ids, one names a real item under archive number 2 while
  // only the first archive has been opened, and one has a part too many.
  for (const std::string& bad : std::vector<std::string>{"", "x", "2." + std::to_string(st::item_nid(0)), "1.1.2"}) {
    SCOPED_TRACE(bad);
    const auto saved = svc().save_attachment(bad, kTop, 0, out("x.bin").string());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, ApiErrorCode::ITEM_NOT_FOUND);
    EXPECT_EQ(saved.error().title, "Item not found");
  }
  // A node that is not an item is read anyway and fails in the reader, not in a folder lookup.
  const auto folder = svc().save_attachment(id(st::kInbox), kTop, 0, out("x.bin").string());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().code, ApiErrorCode::ITEM_NOT_FOUND);
  // The code is the same as for an unknown id, so only the title and the message tell the two
  // failures apart.
  EXPECT_EQ(folder.error().title, "This item could not be read");
  EXPECT_TRUE(folder.error().message.starts_with("The archive appears to be damaged at this item ("));
}

TEST_F(SaveAttachment, TheDestinationIsCheckedBeforeTheArchiveIsRead) {
  // Both links reach the archive under another name, so comparing path texts would miss them.
  // Saving through either one would put the archive being read at risk.
  fs::create_hard_link(archive_path(), out("hard.pst"));
  fs::create_symlink(archive_path(), out("soft.pst"));
  const struct {
    // A bare file name such as report.pdf is refused with the same message as a blank one, so a
    // save never depends on the current folder of the process.
    std::string destination;
    std::string message;
  } cases[] = {
      {"", "Choose where to save the file."},
      {"  ", "Choose where to save the file."},
      {"report.pdf", "Choose where to save the file."},
      {out_folder().string(), "A folder with this name already exists. Choose a different file name."},
      {(out_folder() / "nowhere" / "x.pdf").string(), "The folder you chose does not exist."},
      {archive_path().string(), "You can't save over the archive you are viewing. Choose a different name."},
      {out("hard.pst").string(), "You can't save over the archive you are viewing. Choose a different name."},
      {out("soft.pst").string(), "You can't save over the archive you are viewing. Choose a different name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    // Index 99 does not exist: the destination is refused first.
    const auto saved = svc().save_attachment(report_id(), kTop, 99, c.destination);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, ApiErrorCode::DESTINATION_INVALID);
    EXPECT_EQ(saved.error().message, c.message);
    // The EML export must refuse the same destinations with the same words, so a change to these
    // checks has to hold for both kinds of save.
    const auto eml = svc().export_message_eml(report_id(), kTop, c.destination);
    ASSERT_FALSE(eml.has_value());
    EXPECT_EQ(eml.error().message, c.message);
  }
  // Only the two links planted above remain: a refused destination creates neither a file nor a
  // partial.
  EXPECT_EQ(names_in(out_folder()), (std::vector<std::string>{"hard.pst", "soft.pst"}));
}

TEST_F(SaveAttachment, AShortStreamFailsAndLeavesTheOldFileAndNoPartial) {
  const fs::path target = out("short.bin");
  // An existing target shows whether a failed save damages what was there before.
  write_text_file(target, "old");
  const auto saved = svc().save_attachment(report_id(), kTop, kShort, target.string());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().code, ApiErrorCode::IO);
  EXPECT_EQ(saved.error().title, "The file could not be written");
  // The message gives both the declared and the readable byte count. The shortage is treated as a
  // failed write and not as a shorter success, whereas an EML export of the same item succeeds as
  // incomplete.
  EXPECT_EQ(saved.error().message,
            fmt::format("Writing \u201C{}\u201D failed: the archive declares {} bytes but {} could be read",
                        target.string(), kShortDeclared, kShortHeld));
  EXPECT_EQ(saved.error().hint,
            "Check that the disk has free space and that you have permission to write there. Nothing was left "
            "half-written.");
  // The old content survives because the new bytes go to a partial file first and reach the target
  // name only after a complete write.
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(names_in(out_folder()), std::vector<std::string>{"short.bin"});
}

TEST_F(SaveAttachment, SavingOverAFileReplacesIt) {
  const fs::path target = out("report.pdf");
  write_text_file(target, "an older report");
  // The partial name is the target name with a dot in front and .partial behind. An ordinary
  // leftover file under that name must not block the save; here it is taken over and gone
  // afterwards.
  write_text_file(out(".report.pdf.partial"), "left by a crash");
  const auto saved = svc().save_attachment(report_id(), kTop, kReport, target.string());
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(read_file(target), as_text(counting_bytes(kReportSize)));
  EXPECT_EQ(names_in(out_folder()), std::vector<std::string>{"report.pdf"}) << "the stale partial was reused";
}

TEST_F(SaveAttachment, OnlySuccessfulSavesAreCounted) {
  // Two attachment saves succeed, one at the top and one inside the attached message. The short
  // stream and the OLE object fail and must not add to the count. The exports are counted
  // separately, with one success and one refusal.
  ASSERT_TRUE(svc().save_attachment(report_id(), kTop, kReport, out("a").string()).has_value());
  ASSERT_TRUE(svc().save_attachment(report_id(), kInMessage, 0, out("b").string()).has_value());
  ASSERT_FALSE(svc().save_attachment(report_id(), kTop, kShort, out("c").string()).has_value());
  ASSERT_FALSE(svc().save_attachment(report_id(), kTop, kOle, out("d").string()).has_value());
  ASSERT_TRUE(svc().export_message_eml(report_id(), kTop, out("e.eml").string()).has_value());
  ASSERT_FALSE(svc().export_message_eml(report_id(), kInReport, out("f.eml").string()).has_value());
  // The archive is closed before the summaries are read, and the single opened archive gives a
  // single summary.
  svc().close_archive();
  // this-> is needed because the new variable already hides the method of the same name within its
  // own initializer.
  const auto summaries = this->summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].attachments_saved, 2u);
  EXPECT_EQ(summaries[0].emls_saved, 1u);
}

TEST(SaveWithoutArchive, NoArchiveOpen) {
  // Declared before the service, the folder is destroyed after it, so the cache path stays valid
  // for as long as the service lives.
  archive::testing::ScratchFolder scratch;
  service::Service svc(service::ServiceConfig::over(scratch.path() / "cache"), [](const service::IndexStatus&) {});
  const auto target = (scratch.path() / "x.bin").string();
  // The id is well formed and the target folder exists, so the missing archive is what both calls
  // have to report.
  const auto saved = svc.save_attachment("1.2097188", kTop, 0, target);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().code, ApiErrorCode::NO_ARCHIVE_OPEN);
  const auto eml = svc.export_message_eml("1.2097188", kTop, target);
  ASSERT_FALSE(eml.has_value());
  EXPECT_EQ(eml.error().code, ApiErrorCode::NO_ARCHIVE_OPEN);
}

}  // namespace
}  // namespace save_test
