// partial_file_guard_test.cpp - what a save does with its partial file when the name is
// already taken by something hostile, too long for the folder, or the open archive itself,
// and when the write fails halfway.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "save_fixture.hpp"

namespace save_test {
namespace {

using archive::testing::read_file;
using archive::testing::write_text_file;
using service::ApiErrorCode;

using PartialFileGuard = SaveFixture;

TEST_F(PartialFileGuard, WhatLiesUnderThePartialNameIsNeverWrittenThrough) {
  write_text_file(out("victim"), "keep me");
  const struct {
    const char* label;
    void (*plant)(const fs::path& partial, const fs::path& victim);
  } cases[] = {
      {"a symbolic link", [](const fs::path& partial, const fs::path& victim) { fs::create_symlink(victim, partial); }},
      {"a hard link", [](const fs::path& partial, const fs::path& victim) { fs::create_hard_link(victim, partial); }},
      {"a FIFO, which would block an open for writing",
       [](const fs::path& partial, const fs::path&) { ASSERT_EQ(::mkfifo(partial.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& partial, const fs::path&) { fs::create_directory(partial); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path target = out("saved.bin");
    const fs::path partial = out(".saved.bin.partial");
    c.plant(partial, out("victim"));
    const auto saved = svc().save_attachment(report_id(), {}, kReport, target.string());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, ApiErrorCode::IO);
    EXPECT_TRUE(saved.error().message.starts_with("Writing \u201C" + target.string() + "\u201D failed: "))
        << saved.error().message;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(fs::symlink_status(partial))) << "what the save did not create, it does not remove";
    EXPECT_EQ(read_file(out("victim")), "keep me");
    fs::remove(partial);
  }
}

TEST_F(PartialFileGuard, ANameTooLongForItsPartialUsesAShortUniqueOne) {
  const std::string long_name = std::string(250, 'n') + ".pdf";  // 254 bytes: the partial name would be 263
  const fs::path target = out(long_name);
  const auto saved = svc().save_attachment(report_id(), {}, kReport, target.string());
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(read_file(target), as_text(counting_bytes(kReportSize)));
  EXPECT_EQ(names_in(out_folder()), std::vector<std::string>{long_name});

  // A failed write under such a name leaves nothing behind either.
  const std::string short_data = std::string(250, 's') + ".bin";
  const auto failed = svc().save_attachment(report_id(), {}, kShort, out(short_data).string());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, ApiErrorCode::IO);
  EXPECT_EQ(names_in(out_folder()), std::vector<std::string>{long_name});
}

TEST_F(PartialFileGuard, AnArchiveNamedLikeAPartialFileIsNotEmptied) {
  // Open a copy of the archive whose name is the partial name of "x.pst" beside it.
  const fs::path odd = out(".x.pst.partial");
  fs::copy_file(archive_path(), odd);
  const FileState before = file_state(odd);
  const auto opened = svc().open_archive(odd.string());
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  const std::string item = service::format_item_id(2, st::item_nid(1));
  for (const fs::path& destination : {out("x.pst"), out_folder() / "." / "x.pst"}) {
    const auto eml = svc().export_message_eml(item, {}, destination.string());
    ASSERT_FALSE(eml.has_value());
    EXPECT_EQ(eml.error().code, ApiErrorCode::DESTINATION_INVALID);
    EXPECT_EQ(eml.error().message, "You can't save over the archive you are viewing. Choose a different name.");
  }
  EXPECT_EQ(file_state(odd), before);
  ASSERT_TRUE(svc().export_message_eml(item, {}, out("y.pst").string()).has_value()) << "other names still work";
  read_back(out("y.pst"));
}

// A write that fails halfway (the file-size limit is hit) removes the partial file and keeps
// the old target. The limit applies to the whole process, so the save runs in a child.
TEST_F(PartialFileGuard, AWriteThatFailsHalfwayLeavesNoPartial) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path target = out("report.pdf");
  write_text_file(target, "old");
  const auto save_over_the_limit = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto saved = svc().save_attachment(report_id(), {}, kReport, target.string());
    const auto eml = svc().export_message_eml(report_id(), {}, out("report.eml").string());
    const bool as_expected = !saved.has_value() && saved.error().code == ApiErrorCode::IO && !eml.has_value() &&
                             eml.error().code == ApiErrorCode::IO && read_file(target) == "old" &&
                             names_in(out_folder()) == std::vector<std::string>{"report.pdf"};
    std::_Exit(as_expected ? 0 : 1);
  };
  EXPECT_EXIT(save_over_the_limit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace save_test
