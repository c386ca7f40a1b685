// save_destination_test.cpp - what a chosen destination becomes, and every way it is refused,
// over real folders, links and a stand-in archive file.
#include "service/save/save_destination.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "save/file_identity.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using archive::testing::read_file;
using archive::testing::ScratchFolder;
using archive::testing::write_text_file;

constexpr std::string_view kChooseWhere = "Choose where to save the file.";
constexpr std::string_view kOverArchive = "You can't save over the archive you are viewing. Choose a different name.";

class SaveDestinationTest : public ::testing::Test {
 protected:
  SaveDestinationTest() {
    fs::create_directories(root() / "out");
    fs::create_directories(root() / "mail");
    write_text_file(archive_path(), "the archive");
  }
  [[nodiscard]] fs::path root() const { return scratch_.path(); }
  [[nodiscard]] fs::path archive_path() const { return root() / "mail" / "mail.pst"; }

  /// The message of the refusal, or "" when the destination is accepted.
  [[nodiscard]] std::string refusal(const std::string& destination) const {
    const auto result = service::validate_save_destination(destination, archive_path());
    if (result) return "";
    EXPECT_EQ(result.error().code, service::ApiErrorCode::DESTINATION_INVALID);
    EXPECT_EQ(result.error().title, "Choose a different location");
    EXPECT_EQ(result.error().hint, "Pick a folder you can write to and a file name that is not the archive itself.");
    return result.error().message;
  }

 private:
  ScratchFolder scratch_;
};

TEST_F(SaveDestinationTest, RefusalsInTheOrderTheyAreChecked) {
  fs::create_directories(root() / "out" / "taken");
  fs::create_hard_link(archive_path(), root() / "out" / "second-name.pst");
  fs::create_symlink(archive_path(), root() / "out" / "link.pst");
  fs::create_directory_symlink(root() / "mail", root() / "mail-link");
  const std::string r = root().string();
  const struct {
    std::string destination;
    std::string_view message;
  } cases[] = {
      {"", kChooseWhere},
      {"   \t ", kChooseWhere},
      {"\u3000", kChooseWhere},
      {"report.pdf", kChooseWhere},
      {"out/report.pdf", kChooseWhere},
      {r + "/out/a\0b.pdf"s, kChooseWhere},
      {"/", "Choose a file name."},
      {r + "/out/..", "Choose a file name."},
      {r + "/missing/report.pdf", "The folder you chose does not exist."},
      {r + "/mail/mail.pst/report.pdf", "The folder you chose does not exist."},
      {r + "/out/taken", "A folder with this name already exists. Choose a different file name."},
      {r + "/out/taken/", "A folder with this name already exists. Choose a different file name."},
      {r + "/out/taken/.", "A folder with this name already exists. Choose a different file name."},
      {archive_path().string(), kOverArchive},
      {r + "/out/../mail/mail.pst", kOverArchive},
      {r + "/mail-link/mail.pst", kOverArchive},
      {r + "/out/second-name.pst", kOverArchive},
      {r + "/out/link.pst", kOverArchive},
      {r + "/mail/mail.pst/", kOverArchive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(refusal(c.destination), c.message);
  }
  EXPECT_EQ(read_file(archive_path()), "the archive");
}

TEST_F(SaveDestinationTest, AFolderThatCannotBeResolvedIsNamedWithTheSystemsReason) {
  // A link loop passes as a folder nowhere, so it is refused as missing; a folder reached
  // through a dangling link is missing too. Canonicalising fails only past those checks, which
  // on Linux takes a folder that vanishes in between; the message shape is checked directly.
  fs::create_symlink(root() / "loop-b", root() / "loop-a");
  fs::create_symlink(root() / "loop-a", root() / "loop-b");
  EXPECT_EQ(refusal(root().string() + "/loop-a/x.pdf"), "The folder you chose does not exist.");
  const auto canonical = service::canonicalize_simplified(root() / "loop-a");
  ASSERT_FALSE(canonical.has_value());
  EXPECT_EQ(canonical.error(), std::errc::too_many_symbolic_link_levels);
}

TEST_F(SaveDestinationTest, ThePartialNameOfTheArchiveIsRefusedToo) {
  // Saving to mail/pst would write .pst.partial first: harmless. But an archive that is itself
  // named like a partial file would be emptied by a save to the name it is the partial of.
  const fs::path partial_archive = root() / "mail" / ".x.pst.partial";
  write_text_file(partial_archive, "an archive with an odd name");
  const auto result = service::validate_save_destination((root() / "mail" / "x.pst").string(), partial_archive);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, kOverArchive);
  // Through another folder name as well.
  fs::create_directory_symlink(root() / "mail", root() / "elsewhere");
  const auto linked = service::validate_save_destination((root() / "elsewhere" / "x.pst").string(), partial_archive);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().message, kOverArchive);
}

TEST_F(SaveDestinationTest, TheFinalPathIsTheCanonicalFolderAndTheChosenName) {
  fs::create_directory_symlink(root() / "out", root() / "out-link");
  const fs::path canonical_root = *service::canonicalize_simplified(root());
  const struct {
    std::string destination;
    fs::path final_path;
  } cases[] = {
      {(root() / "out" / "report.pdf").string(), canonical_root / "out" / "report.pdf"},
      {(root() / "out-link" / "report.pdf").string(), canonical_root / "out" / "report.pdf"},
      {root().string() + "/mail/../out/./report.pdf", canonical_root / "out" / "report.pdf"},
      {root().string() + "//out//report.pdf/", canonical_root / "out" / "report.pdf"},
      {"  " + (root() / "out" / "x").string(), canonical_root / "out" / "x"},
      {(root() / "mail" / "mail.pst.eml").string(), canonical_root / "mail" / "mail.pst.eml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const auto result = service::validate_save_destination(c.destination, archive_path());
    if (c.destination.starts_with(' ')) {
      // Leading spaces make the text relative; only the emptiness test trims.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message, kChooseWhere);
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(*result, c.final_path);
  }
}

TEST(SameFile, ComparesDeviceAndInode) {
  ScratchFolder scratch;
  const fs::path a = scratch.path() / "a";
  write_text_file(a, "x");
  write_text_file(scratch.path() / "b", "x");
  fs::create_hard_link(a, scratch.path() / "a2");
  EXPECT_EQ(service::same_file(a, scratch.path() / "a2"), true);
  EXPECT_EQ(service::same_file(a, scratch.path() / "b"), false);
  EXPECT_EQ(service::same_file(scratch.path(), scratch.path() / "."), true) << "folders compare too";
  const auto missing = service::same_file(a, scratch.path() / "none");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

TEST(PathDisplayText, ReplacesInvalidUtf8) {
  EXPECT_EQ(service::path_display_text("/tmp/caf\xE9.txt"), "/tmp/caf\uFFFD.txt");
  EXPECT_EQ(service::path_display_text("/tmp/café.txt"), "/tmp/café.txt");
}

}  // namespace
