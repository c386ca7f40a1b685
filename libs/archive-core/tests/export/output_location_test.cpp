// output_location_test.cpp - check_output_location against real folders and files.
#include "archive/export/output_location.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::ScratchFolder;
using testing::write_text_file;

constexpr const char* SAME_AS_SOURCE = "the output location must be different from the source archive";

TEST(CheckOutputLocation, CreatesAMissingDestinationWithItsParents) {
  ScratchFolder scratch;
  const auto source = scratch.path() / "mail.pst";
  write_text_file(source, "!BDN");
  const auto destination = scratch.path() / "out" / "deeper" / "still";

  ASSERT_TRUE(check_output_location(source, destination).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(destination));
  // An existing folder is fine the second time.
  EXPECT_TRUE(check_output_location(source, destination).has_value());
}

TEST(CheckOutputLocation, RefusesWhatCannotBeADestination) {
  ScratchFolder scratch;
  const auto source = scratch.path() / "mail.pst";
  write_text_file(source, "!BDN");
  const auto link = scratch.path() / "link.pst";
  std::filesystem::create_symlink(source, link);
  const auto source_folder = scratch.path() / "archive-folder" / "inner";
  std::filesystem::create_directories(source_folder);

  struct Case {
    const char* what;
    std::filesystem::path source;
    std::filesystem::path destination;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"the source file itself is in the way", source, source, "output directory: "},
      {"a link to the source is in the way", source, link, "output directory: "},
      {"a destination below the source file", source, source / "sub", "output directory: "},
      {"a missing source", scratch.path() / "missing.pst", scratch.path() / "out", "source: "},
      {"a source folder equal to the destination", source_folder, source_folder, SAME_AS_SOURCE},
      {"a source folder inside the destination", source_folder, scratch.path() / "archive-folder", SAME_AS_SOURCE},
      {"the same folder through dot-dot", source_folder, source_folder / ".." / "inner", SAME_AS_SOURCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto checked = check_output_location(c.source, c.destination);
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(checked.error().starts_with(c.expected_prefix)) << checked.error();
    if (c.expected_prefix != SAME_AS_SOURCE) {
      EXPECT_GT(checked.error().size(), c.expected_prefix.size()) << "the system's text follows";
    }
  }
}

TEST(CheckOutputLocation, AcceptsAFolderBesideOrInsideASourceFolder) {
  ScratchFolder scratch;
  const auto source_folder = scratch.path() / "archive-folder";
  std::filesystem::create_directories(source_folder);
  EXPECT_TRUE(check_output_location(source_folder, scratch.path() / "archive-folder-2").has_value());
  EXPECT_TRUE(check_output_location(source_folder, source_folder / "out").has_value());
}

}  // namespace
}  // namespace archive
