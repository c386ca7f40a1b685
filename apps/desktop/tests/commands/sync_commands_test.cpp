// sync_commands_test.cpp - the synchronous commands' replies and errors, and the system opener
// reached with the link as one unchanged value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_harness.hpp"

namespace {

using commands_test::CommandTest;
using commands_test::json_args;
using nlohmann::json;

class SyncCommandsTest : public CommandTest {};

TEST_F(SyncCommandsTest, StatusCommandsWithNoArchiveAndNoExport) {
  auto status = call("index_status");
  // Compared as text, so the order of the keys is checked along with the values.
  EXPECT_EQ(status->json(), R"({"state":"idle","indexed":0,"total":0,"attachments":0,"elapsedMs":0,"error":null})");
  EXPECT_EQ(call("export_job_status")->json(), "null");
  // The version is the platform's package version as it stands, the platform is Linux's name.
  platform.report_version("9.8.7-rc.1+\"build\"");
  // The version holds quotes, which must come out escaped; pasted in as it stands it would break
  // the JSON.
  EXPECT_EQ(call("app_info")->json(), R"({"version":"9.8.7-rc.1+\"build\"","platform":"linux","ostEnabled":false})");
  // An event may be an object with named fields or an array with the type first and the scope
  // after it. Both are accepted, answered with null and leave no trace line.
  for (const char* event : {R"({"event":{"type":"bulk_export_clicked","scope":"folder","format":"mbox"}})",
                            R"({"event":["extract_all_clicked","archive"]})"}) {
    SCOPED_TRACE(event);
    EXPECT_EQ(call("track_event", event)->json(), "null");
  }
  EXPECT_TRUE(trace_messages().empty());
}

// The two texts differ only where blanks around the link are trimmed.
struct LinkCase {
  std::string url;
  /// What the opener receives; none when the link is refused.
  std::optional<std::string> opened;
};

TEST_F(SyncCommandsTest, LinksReachTheOpenerAsOneUnchangedValueOrAreRefused) {
  // The prefix is 20 characters long, so the link comes to exactly 8192, the longest that is
  // accepted. One more letter makes 8193 and is refused.
  const std::string long_link = "https://example.com/" + std::string(8192 - 20, 'a');
  const std::vector<LinkCase> cases = {
      {"https://example.com/a;b|c$d'e\"f`g&h>i<j(k)*", "https://example.com/a;b|c$d'e\"f`g&h>i<j(k)*"},
      {"mailto:ann@example.com?subject=$(rm -rf ~);echo", std::nullopt},  // blanks inside
      {"mailto:ann@example.com?subject=$(reboot);|x", "mailto:ann@example.com?subject=$(reboot);|x"},
      {"  HTTPS://Example.COM/Path\t", "HTTPS://Example.COM/Path"},
      {"http://", "http://"},
      {"mailto:", "mailto:"},
      {"ftp://example.com/file", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://exa\tmple.com", std::nullopt},
      {"https://example.com/\x01", std::nullopt},
      {long_link, long_link},
      {long_link + "b", std::nullopt},
  };
  std::vector<std::string> expected_opened;
  for (const auto& link : cases) {
    // Cut to 60 characters so that the 8192 character links do not flood the output.
    SCOPED_TRACE(link.url.substr(0, 60));
    auto slot = call("open_external_link", json_args({{"url", link.url}}));
    if (link.opened) {
      EXPECT_EQ(slot->result(), nullptr);
      expected_opened.push_back(*link.opened);
    } else {
      EXPECT_EQ(slot->rejection(), json::parse(R"({"code":"DESTINATION_INVALID","hint":"Copy the link text if you )"
                                               R"(need it.","message":"Only web (http, https) and e-mail (mailto) )"
                                               R"(links can be opened from a message.","sourceUnchanged":true,)"
                                               R"("title":"Link not opened"})"));
    }
  }
  // Comparing the whole list at the end also catches a link that was rejected and yet opened, or
  // one that was opened twice.
  EXPECT_EQ(platform.opened_uris(), expected_opened);

  // The opener's own words follow a fixed beginning in the message, with their quotes escaped in
  // the reply.
  platform.fail_opener("no handler for \"https\"");
  const json failed = call("open_external_link", R"({"url":"https://example.com"})")->rejection();
  EXPECT_EQ(failed, json::parse(R"({"code":"INTERNAL","hint":"Try again. If it keeps happening, reopen the )"
                                R"(archive. The archive file was not changed.","message":"The link could not be )"
                                R"(opened: no handler for \"https\"","sourceUnchanged":true,)"
                                R"("title":"Something went wrong"})"));
}

TEST_F(SyncCommandsTest, TheStartupLineDependsOnItsOwnVariableAlone) {
  // Turns the startup line on with general tracing off, the opposite of the settings further down.
  retrace({.enabled = false, .startup = true, .file = std::nullopt});
  EXPECT_TRUE(call("app_info")->resolved());
  // Called twice because the line is written for each app_info, not just for the first.
  EXPECT_TRUE(call("app_info")->resolved());
  EXPECT_EQ(call("cancel_export_job")->rejection()["code"], "ITEM_NOT_FOUND");
  // This and the cancel before it would write lines if tracing were on. That the capture holds
  // just the two startup lines shows that the startup setting does not turn on the rest.
  EXPECT_EQ(call("open_archive", R"({"path":"/nowhere.pst"})")->rejection()["code"], "NOT_FOUND");
  EXPECT_EQ(captured.lines(),
            (std::vector<std::string>{"[0 ms] startup: UI rendered and first command received after 0 ms\n",
                                      "[0 ms] startup: UI rendered and first command received after 0 ms\n"}));
  // With QUILLMERE_TRACE alone, app_info writes nothing.
  retrace({.enabled = true, .startup = false, .file = std::nullopt});
  EXPECT_TRUE(call("app_info")->resolved());
  // Captured lines are kept when the trace is set up again, so a count still at 2 means that this
  // app_info added none.
  EXPECT_EQ(captured.lines().size(), 2U);
}

}  // namespace
