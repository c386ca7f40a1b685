// window_title_test.cpp - the file name shown for a path, and the title made from it.
#include "shell/bridge/window_title.hpp"

#include <string>

#include <gtest/gtest.h>

#include "service/errors/open_errors.hpp"

namespace shell {
namespace {

// Only "/" separates components, as it does for the service's own display name: a back slash,
// a drive or a share prefix is part of a name.
TEST(DisplayFileName, TakesTheLastOrdinaryComponentAsTheServiceNamesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"archive.pst", "archive.pst"},
      {"/home/me/archive.pst", "archive.pst"},
      {"/home/me/archive.pst/", "archive.pst"},
      {"/home/me/archive.pst//.", "archive.pst"},
      {"/home/u/Mail\\2021.pst", "Mail\\2021.pst"},
      {"//srv/x.pst", "x.pst"},
      {"//srv/share/", "share"},
      {"\\", "\\"},
      {"C:", "C:"},
      {"C:/", "C:"},
      {"C:\\", "C:\\"},
      {"C:archive.pst", "C:archive.pst"},
      {"C:\\Users\\me\\archive.pst", "C:\\Users\\me\\archive.pst"},
      {"C:/mixed\\seps/archive.pst", "archive.pst"},
      {"\\\\server\\share\\mail\\archive.pst", "\\\\server\\share\\mail\\archive.pst"},
      {"./a.pst", "a.pst"},
      {"a/./b.pst", "b.pst"},
      {"../x/..y", "..y"},
      {"/home/me/收件箱.pst", "收件箱.pst"},
      {"/home/me/bad\xff.pst", "bad\uFFFD.pst"},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(display_file_name(path), name) << path;
    EXPECT_EQ(display_file_name(path), service::display_name(path)) << path;
  }
}

TEST(DisplayFileName, NoOrdinaryComponentGivesTheNoNameText) {
  for (const std::string path : {"", ".", "./", "/", "//", "///", "..", "/home/..", "a/../", "a/..", "//srv/.."}) {
    EXPECT_EQ(display_file_name(path), "(no file name)") << path;
  }
}

TEST(WindowTitle, NamesTheArchiveBeforeTheProduct) {
  EXPECT_EQ(window_title("archive.pst"), "archive.pst \u2014 Quillmere");
  EXPECT_EQ(window_title(display_file_name("/mail/archive.pst/")), "archive.pst — Quillmere");
  EXPECT_EQ(window_title(display_file_name("/home/u/Mail\\2021.pst")), "Mail\\2021.pst — Quillmere");
  EXPECT_EQ(window_title(std::nullopt), "Quillmere");
}

}  // namespace
}  // namespace shell
