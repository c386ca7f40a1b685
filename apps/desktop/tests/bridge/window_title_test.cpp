// window_title_test.cpp - the file name shown for a path, and the title made from it.
#include "shell/bridge/window_title.hpp"

#include <string>

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(DisplayFileName, TakesTheLastOrdinaryComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"archive.pst", "archive.pst"},
      {"/home/me/archive.pst", "archive.pst"},
      {"/home/me/archive.pst/", "archive.pst"},
      {"/home/me/archive.pst//.", "archive.pst"},
      {"C:\\Users\\me\\archive.pst", "archive.pst"},
      {"C:\\Users\\me\\archive.pst\\", "archive.pst"},
      {"C:/mixed\\seps/archive.pst", "archive.pst"},
      {"C:archive.pst", "archive.pst"},
      {"\\\\server\\share\\mail\\archive.pst", "archive.pst"},
      {"\\\\?\\C:\\mail\\archive.pst", "archive.pst"},
      {"\\\\?\\UNC\\server\\share\\a.pst", "a.pst"},
      {"./a.pst", "a.pst"},
      {"a/./b.pst", "b.pst"},
      {"../x/..y", "..y"},
      {"/home/me/收件箱.pst", "收件箱.pst"},
      {"/home/me/bad\xff.pst", "bad\uFFFD.pst"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(display_file_name(path), name) << path;
}

TEST(DisplayFileName, NoOrdinaryComponentGivesTheNoNameText) {
  for (const std::string path :
       {"", ".", "./", "/", "\\", "C:", "C:\\", "C:/", "\\\\server\\share", "\\\\server\\share\\", "\\\\?\\C:\\",
        "\\\\?\\UNC\\server\\share", "..", "/home/..", "a/../", "a/.."}) {
    EXPECT_EQ(display_file_name(path), "(no file name)") << path;
  }
}

TEST(WindowTitle, NamesTheArchiveBeforeTheProduct) {
  EXPECT_EQ(window_title("archive.pst"), "archive.pst \u2014 Quillmere");
  EXPECT_EQ(window_title(display_file_name("C:\\mail\\archive.pst\\")), "archive.pst — Quillmere");
  EXPECT_EQ(window_title(std::nullopt), "Quillmere");
}

}  // namespace
}  // namespace shell
