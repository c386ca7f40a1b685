// export_eml_test.cpp - saving items and attached messages as EML files through the service,
// each read back by Python's email package (policy.default) rather than by our own parser.
#include <gtest/gtest.h>

#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "save_fixture.hpp"

namespace save_test {
namespace {

using archive::ExportStatus;
using archive::testing::read_file;

/// The leaf part with this file name, or null.
nlohmann::json part_named(const nlohmann::json& report, const std::string& name) {
  // The first match wins. A null result lets callers assert that the part exists before they read
  // its fields.
  for (const auto& part : report["parts"]) {
    if (part["filename"] == name) return part;
  }
  return nullptr;
}

using ExportEml = SaveFixture;

TEST_F(ExportEml, TheWholeItemWithEveryKindOfAttachment) {
  const fs::path target = out("report.eml");
  // The empty path means the item itself; a longer path leads to a message attached to it.
  const auto saved = svc().export_message_eml(report_id(), {}, target.string());
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->path, target.string());
  EXPECT_EQ(saved->bytes, fs::file_size(target));
  // The short data fails its record, so the file is complete but its content is not.
  EXPECT_EQ(saved->status, ExportStatus::Incomplete);
  // The failed record does not stop the export: the call still succeeds, and the loss shows only
  // in the status, the counts and the notes. Callers must look at these to tell a full copy from a
  // partial one.
  EXPECT_GE(saved->attachments.failed, 1u);
  EXPECT_GE(saved->attachments.exact, 2u);
  EXPECT_LE(saved->notes.size(), service::MAX_SAVED_EML_NOTES);
  EXPECT_TRUE(std::ranges::any_of(saved->notes, [](const std::string& note) {
    return note.starts_with("Attachment short.bin: ");
  })) << fmt::format("{}", fmt::join(saved->notes, " | "));

  const nlohmann::json report = read_back(target);
  EXPECT_EQ(report["headers"]["Subject"], "Report");
  const nlohmann::json pdf = part_named(report, "report.pdf");
  ASSERT_FALSE(pdf.is_null());
  // The attachment inside the EML file and the one saved alone are the archive's bytes.
  ASSERT_TRUE(svc().save_attachment(report_id(), {}, kReport, out("report.pdf").string()).has_value());
  // Two separate routes out of the archive must agree: the part that Python decoded from the EML
  // file, and the file written by save_attachment.
  EXPECT_EQ(pdf["payload_sha256"], sha256sum(out("report.pdf")));
  EXPECT_EQ(names_in(out_folder()), (std::vector<std::string>{"report.eml", "report.pdf"}));
}

TEST_F(ExportEml, APlainMailIsComplete) {
  const fs::path target = out("plain.eml");
  const auto saved = svc().export_message_eml(id(st::item_nid(1)), {}, target.string());
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->status, ExportStatus::Complete) << fmt::format("{}", fmt::join(saved->notes, " | "));
  // Default counts mean that no attachment was recorded under any outcome, neither exact nor
  // failed.
  EXPECT_EQ(saved->attachments, archive::AttachmentCounts{});
  EXPECT_TRUE(saved->notes.empty());
  const nlohmann::json report = read_back(target);
  EXPECT_EQ(report["headers"]["Subject"], "Plain");
  EXPECT_EQ(report["headers"]["Message-ID"], "<Plain@example.com>");
}

// Each number in a path is an attachment index one level further down. {kMessage, 1} enters the
// attached message and then the message at index 1 inside it.
TEST_F(ExportEml, AttachedMessagesThroughLongerPaths) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> path;
    const char* subject;
    const char* attachment;
    std::string bytes;
  } cases[] = {
      {"inner.eml", {kMessage}, "Inner", "inner.txt", "in"},
      {"innermost.eml", {kMessage, 1}, "Innermost", "deep.txt", "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = out(c.name);
    const auto saved = svc().export_message_eml(report_id(), c.path, target.string());
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    EXPECT_EQ(saved->bytes, fs::file_size(target));
    EXPECT_EQ(saved->attachments.failed, 0u);
    const nlohmann::json report = read_back(target);
    EXPECT_EQ(report["headers"]["Subject"], c.subject);
    const nlohmann::json part = part_named(report, c.attachment);
    ASSERT_FALSE(part.is_null());
    // Each character is printed as two hex digits to match the report, so "in" becomes "696e".
    EXPECT_EQ(part["payload_hex"], fmt::format("{:02x}", fmt::join(c.bytes, "")));
  }
  // Paths that do not lead to an attached message.
  for (const std::vector<std::uint64_t>& path :
       std::vector<std::vector<std::uint64_t>>{{kReport}, {kCount}, {kMessage, 0}, std::vector<std::uint64_t>(17, 0)}) {
    // These paths end at a plain file, at an index that holds no attachment, at a text file inside
    // the attached message, or run through 17 levels. All get the same title.
    const auto saved = svc().export_message_eml(report_id(), path, out("x.eml").string());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().title, "Item not found");
  }
  // The refused exports leave no x.eml and no partial file behind.
  EXPECT_EQ(names_in(out_folder()), (std::vector<std::string>{"inner.eml", "innermost.eml"}));
}

TEST_F(ExportEml, SavingTwiceGivesTheSameBytes) {
  ASSERT_TRUE(svc().export_message_eml(report_id(), {}, out("a.eml").string()).has_value());
  ASSERT_TRUE(svc().export_message_eml(report_id(), {}, out("b.eml").string()).has_value());
  // Equal bytes mean that nothing in the file may depend on the target name, the time of saving or
  // a fresh random value, such as a new MIME boundary for each export.
  EXPECT_EQ(read_file(out("a.eml")), read_file(out("b.eml")));
  // Reading one copy back makes sure that the two are not merely equal but also parse.
  read_back(out("a.eml"));
}

}  // namespace
}  // namespace save_test
