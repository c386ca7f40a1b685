// dropped_paths_test.cpp - which locations of a drop become paths, and the drag payload.
#include "shell/host/dropped_paths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace shell {
namespace {

TEST(DroppedPaths, OnlyLocalFileLocationsArePaths) {
  struct Case {
    std::string_view uri;
    std::string_view path;  // empty: no local path
  };
  // The scheme matches in either case while the path keeps its own. An empty host and localhost
  // are both local; another host is not. Escapes are decoded to bytes, so %E2%80%94 becomes one
  // three-byte character, but a cut escape such as %4 or an encoded NUL refuses the whole
  // location.
  const std::array<Case, 12> cases{{
      {"file:///home/me/mail.pst", "/home/me/mail.pst"},
      {"FILE:///home/me/Mail.PST", "/home/me/Mail.PST"},
      {"file://localhost/srv/a.pst", "/srv/a.pst"},
      {"file:///home/me/two%20words.pst", "/home/me/two words.pst"},
      {"file:///tmp/%E2%80%94.pst", "/tmp/\xE2\x80\x94.pst"},
      {"file:///tmp/folder/", "/tmp/folder/"},
      {"file://server/share/a.pst", ""},
      {"https://example.com/a.pst", ""},
      {"file:", ""},
      {"file:///tmp/nul%00.pst", ""},
      {"file:///tmp/cut%4", ""},
      {"file:relative.pst", ""},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uri));
    // A refused location compares equal to an empty string, so one check serves both kinds of
    // case.
    EXPECT_EQ(file_uri_path(c.uri), std::string(c.path));
  }
}

TEST(DroppedPaths, KeepsOrderAndReportsWhatWasLeftOut) {
  const std::vector<std::string> uris{"file:///a/first.txt", "https://example.com/", "file:///a/%FF.pst",
                                      "file:///a/second.pst"};
  const DroppedPaths dropped = dropped_paths(uris);
  EXPECT_EQ(dropped.paths, (std::vector<std::string>{"/a/first.txt", "/a/second.pst"}));
  // A lone 0xFF byte is not UTF-8. The path is reported with U+FFFD (EF BF BD) in its place and is
  // left out of paths, and it does not count as not local: the 1 below is the https address.
  EXPECT_EQ(dropped.not_utf8, std::vector<std::string>{"/a/\xEF\xBF\xBD.pst"});
  EXPECT_EQ(dropped.not_local, 1U);

  // Five more than the limit, all valid, so only the limit can shorten the result.
  const std::vector<std::string> many(kMaxDroppedPaths + 5, "file:///x.pst");
  EXPECT_EQ(dropped_paths(many).paths.size(), kMaxDroppedPaths);
}

TEST(DroppedPaths, PayloadListsThePathsAndThePosition) {
  const std::vector<std::string> paths{"/a/\"quoted\".pst", "/b/\xE2\x80\x94.pst"};
  // Parsing the payload back checks the escaping of quotes by value, not by spelling, and the
  // negative y shows that the position is signed.
  const auto payload = nlohmann::json::parse(drop_payload(paths, 12, -3));
  EXPECT_EQ(payload["paths"], nlohmann::json(paths));
  EXPECT_EQ(payload["position"]["x"], 12);
  EXPECT_EQ(payload["position"]["y"], -3);
  // No paths must still give an empty array, not null or a missing field.
  EXPECT_EQ(nlohmann::json::parse(drop_payload({}, 0, 0))["paths"], nlohmann::json::array());
}

}  // namespace
}  // namespace shell
