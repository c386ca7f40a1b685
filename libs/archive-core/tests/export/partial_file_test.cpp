// partial_file_test.cpp - partial names and the write-sync-rename of write_file_via_partial.
#include "archive/export/partial_file.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "archive/io/file_identity.hpp"

#include "mime_test_support.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::byte_view;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_text_file;

TEST(PartialPathFor, ReplacesTheExtension) {
  const struct {
    const char* final_name;
    const char* partial_name;
  } cases[] = {
      {"export-report.json", "export-report.partial"},
      {"000001-Hello.eml", "000001-Hello.partial"},
      {"archive.tar.gz", "archive.tar.partial"},
      {"README", "README.partial"},
      {".profile", ".profile.partial"},
      {"a.partial", "a.partial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.final_name);
    EXPECT_EQ(partial_path_for(std::filesystem::path("/out") / c.final_name),
              std::filesystem::path("/out") / c.partial_name);
  }
}

TEST(WriteFileViaPartial, ReplacesTheFinalFileAndLeavesNoPartial) {
  ScratchFolder scratch;
  const auto target = scratch.path() / "export-report.json";
  write_text_file(target, "old contents that are longer");
  write_text_file(scratch.path() / "export-report.partial", "stale partial from an earlier run, much longer than new");

  const std::string contents = "{\n  \"format\": \"eml\"\n}";
  ASSERT_TRUE(write_file_via_partial(target, byte_view(contents)).has_value());
  EXPECT_EQ(read_file(target), contents);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "export-report.partial"));

  ASSERT_TRUE(write_file_via_partial(target, {}).has_value());
  EXPECT_EQ(std::filesystem::file_size(target), 0U);

  std::string large(1 << 20, 'x');
  ASSERT_TRUE(write_file_via_partial(target, byte_view(large)).has_value());
  EXPECT_EQ(read_file(target), large);
}

TEST(WriteFileViaPartial, AFailedStepLeavesTheFinalFileUntouched) {
  ScratchFolder scratch;
  const std::string payload = "new";

  {
    SCOPED_TRACE("a link planted under the partial name is not followed");
    const auto target = scratch.path() / "report.json";
    write_text_file(target, "old");
    write_text_file(scratch.path() / "elsewhere", "keep");
    std::filesystem::create_symlink(scratch.path() / "elsewhere", scratch.path() / "report.partial");
    ASSERT_FALSE(write_file_via_partial(target, byte_view(payload)).has_value());
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(read_file(scratch.path() / "elsewhere"), "keep");
  }
  {
    SCOPED_TRACE("the rename fails: a folder holds the final name");
    const auto target = scratch.path() / "taken.json";
    std::filesystem::create_directories(target / "child");
    const auto written = write_file_via_partial(target, byte_view(payload));
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(read_file(scratch.path() / "taken.partial"), payload) << "the partial file stays behind";
  }
  {
    SCOPED_TRACE("the partial cannot be created: the folder is missing");
    const auto written = write_file_via_partial(scratch.path() / "missing" / "x.json", byte_view(payload));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "No such file or directory");
  }
}

// A write that fails midway (the file-size limit is hit) ends the call with the partial file
// cut short beside an untouched final file. Runs in a child process because of the limit.
TEST(WriteFileViaPartialDeathTest, AFailedWriteKeepsTheOldFile) {
  ScratchFolder scratch;
  const auto target = scratch.path() / "report.json";
  write_text_file(target, "old");
  const auto write_over_the_limit = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string payload(100, 'n');
    const auto written = write_file_via_partial(target, byte_view(payload));
    const bool as_expected = !written.has_value() && read_file(target) == "old" &&
                             std::filesystem::file_size(scratch.path() / "report.partial") == 10;
    std::_Exit(as_expected ? 0 : 1);
  };
  EXPECT_EXIT(write_over_the_limit(), ::testing::ExitedWithCode(0), "");
}

TEST(OpenPartialFile, CreatesOrEmptiesAPlainFileOnly) {
  ScratchFolder scratch;
  const auto partial = scratch.path() / ".x.partial";
  {
    SCOPED_TRACE("a new file, then a leftover emptied on reuse");
    for (int round = 0; round < 2; ++round) {
      auto file = open_partial_file(partial, PartialOpen::Reuse);
      ASSERT_TRUE(file.has_value()) << file.error();
      ASSERT_TRUE((*file)->write_all(round == 0 ? std::string("long first text") : std::string("2")).has_value());
      ASSERT_TRUE((*file)->sync().has_value());
      ASSERT_TRUE((*file)->close().has_value());
    }
    EXPECT_EQ(read_file(partial), "2");
  }
  {
    SCOPED_TRACE("an exclusive open does not take a name in use");
    const auto file = open_partial_file(partial, PartialOpen::Exclusive);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), "File exists");
    EXPECT_EQ(read_file(partial), "2");
  }
  write_text_file(scratch.path() / "victim", "keep");
  const struct {
    const char* label;
    const char* name;
    std::string error;
  } refused[] = {
      {"a symbolic link", "link", "Too many levels of symbolic links"},
      {"a second name of another file", "hard", "the output file has other names (hard links)"},
      {"a FIFO", "fifo", "No such device or address"},
      {"a folder", "folder", "Is a directory"},
  };
  std::filesystem::create_symlink(scratch.path() / "victim", scratch.path() / "link");
  std::filesystem::create_hard_link(scratch.path() / "victim", scratch.path() / "hard");
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch.path() / "folder");
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    const auto file = open_partial_file(scratch.path() / c.name, PartialOpen::Reuse);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), c.error);
  }
  EXPECT_EQ(read_file(scratch.path() / "victim"), "keep");
  // The whole-buffer writer opens its partial file the same way.
  std::filesystem::create_hard_link(scratch.path() / "victim", scratch.path() / "report.partial");
  EXPECT_FALSE(write_file_via_partial(scratch.path() / "report.json", byte_view("new")).has_value());
  EXPECT_EQ(read_file(scratch.path() / "victim"), "keep");
}

TEST(RenameIntoPlace, ReplacesNothingButARegularFileThatIsNotTheArchive) {
  ScratchFolder scratch;
  const auto archive_path = scratch.path() / "archive.pst";
  write_text_file(archive_path, "archive");
  write_text_file(scratch.path() / "victim", "keep");
  const std::optional<FileIdentity> archive = file_identity(archive_path);
  ASSERT_TRUE(archive.has_value());
  std::filesystem::create_directory(scratch.path() / "folder");
  std::filesystem::create_symlink(archive_path, scratch.path() / "link-to-archive");
  std::filesystem::create_symlink(scratch.path() / "victim", scratch.path() / "link-to-file");
  std::filesystem::create_symlink(scratch.path() / "nowhere", scratch.path() / "dangling");
  std::filesystem::create_hard_link(archive_path, scratch.path() / "archive-again");
  write_text_file(scratch.path() / "ours", "old");

  const struct {
    const char* target;
    std::string error;  // empty: the rename takes place
  } cases[] = {
      {"fresh", ""},
      {"ours", ""},
      {"archive-again", "the output location must be different from the source archive"},
      {"link-to-archive", "the output location must be different from the source archive"},
      {"link-to-file", "the output file is not a regular file"},
      {"dangling", "the output file is not a regular file"},
      {"folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto from = scratch.path() / "from.partial";
    write_text_file(from, "new");
    const auto target = scratch.path() / c.target;
    const auto renamed = rename_into_place(from, target, archive);
    if (c.error.empty()) {
      ASSERT_TRUE(renamed.has_value()) << renamed.error();
      EXPECT_EQ(read_file(target), "new");
      EXPECT_FALSE(std::filesystem::exists(from));
    } else {
      ASSERT_FALSE(renamed.has_value());
      EXPECT_EQ(renamed.error(), c.error);
      EXPECT_EQ(read_file(from), "new");  // left for the caller to remove
      std::filesystem::remove(from);
    }
  }
  EXPECT_EQ(read_file(archive_path), "archive");
  EXPECT_EQ(read_file(scratch.path() / "victim"), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "link-to-archive"));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "dangling"));
}

}  // namespace
}  // namespace archive
