// archive_commands_test.cpp - the archive commands end to end, JSON text in and out, with their
// trace lines and window titles.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "command_harness.hpp"
#include "python_checker.hpp"

namespace {

namespace fs = std::filesystem;
using commands_test::CommandTest;
using commands_test::json_args;
using nlohmann::json;

using archive::testing::read_file;

// Drives the archive commands through the dispatcher and checks what comes back by four routes:
// the reply, the trace lines, the window title and the progress events. Ids are taken from earlier
// replies: the open gives the folder to list, and a listed row gives the message to view, save and
// export. The index may still be running after an open has replied, so tests that need it finished
// call wait_for_index first.
class ArchiveCommandsTest : public CommandTest {
 protected:
  json open_small() {
    return call("open_archive", json_args({{"path", commands_test::small_archive().string()}}))->result();
  }
};

TEST_F(ArchiveCommandsTest, OpenListViewSaveAndSearchEndToEnd) {
  const fs::path archive = commands_test::small_archive();
  const json opened = open_small();
  EXPECT_EQ(opened["archive"]["path"], archive.string());
  EXPECT_EQ(opened["archive"]["fileName"], archive.filename().string());
  EXPECT_EQ(opened["archive"]["formatLabel"], "Outlook data file (Unicode PST)");
  json inbox_node;
  for (const auto& node : opened["folders"]) {
    if (node["name"] == "Inbox") inbox_node = node;
  }
  // The node stays null when no folder is called "Inbox"; stopping here prints the folder list
  // before any field is read from it.
  ASSERT_TRUE(inbox_node.is_object()) << opened["folders"].dump();
  EXPECT_EQ(inbox_node["itemCount"], 2U);
  EXPECT_EQ(opened["initialFolderId"], inbox_node["id"]);
  EXPECT_EQ(platform.titles(), std::vector<std::string>{archive.filename().string() + " — Quillmere"});

  // The trace: the start line, then the outcome with the summary's counts.
  const auto messages = trace_messages();
  // Must stop the test on a wrong count, because the next lines index into the list.
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0], "open_archive: start “" + archive.filename().string() + "”");
  // The elapsed time varies, so it is matched as digits. The folder count comes from the reply,
  // which ties the trace line to the same summary the page received.
  const std::regex opened_line("open_archive: opened “" + archive.filename().string() + "” in [0-9]+ ms \\(" +
                               opened["archive"]["folderCount"].dump() + " folders, 2 items\\)");
  EXPECT_TRUE(std::regex_match(messages[1], opened_line)) << messages[1];

  const std::string inbox = opened["initialFolderId"];
  const json page = call("list_messages", json_args({{"folderId", inbox}, {"offset", 0}, {"limit", 0}}))->result();
  EXPECT_EQ(page["folderId"], inbox);
  // The total counts the whole folder, not the page: it is 2 although only one row comes back.
  EXPECT_EQ(page["total"], 2U);
  ASSERT_EQ(page["rows"].size(), 1U);  // a limit of 0 counts as 1
  const json first = page["rows"][0];
  EXPECT_EQ(first["subject"], commands_test::kReportSubject);
  EXPECT_EQ(first["hasAttachments"], false);  // the flag, not the table, says so; the writer sets none

  // An offset past the end is not an error. With two messages, 99 is brought back to 2 and the
  // page is empty.
  const json past = call("list_messages", json_args({{"folderId", inbox}, {"offset", 99}, {"limit", 5}}))->result();
  EXPECT_EQ(past["offset"], 2U);
  EXPECT_TRUE(past["rows"].empty());

  // With an empty embeddedPath the view is of the listed message itself, as the equal ids show.
  // Its attachment is found although the row's flag was false.
  const json view = call("get_message", json_args({{"id", first["id"]}, {"embeddedPath", json::array()}}))->result();
  EXPECT_EQ(view["id"], first["id"]);
  EXPECT_EQ(view["subject"], commands_test::kReportSubject);
  ASSERT_EQ(view["attachments"].size(), 1U);
  EXPECT_EQ(view["attachments"][0]["name"], commands_test::kAttachmentName);

  const fs::path saved_to = scratch.path() / "saved notes.txt";
  const json saved =
      call(
          "save_attachment",
          json_args(
              {{"id", first["id"]}, {"embeddedPath", json::array()}, {"index", 0}, {"destination", saved_to.string()}}))
          ->result();
  EXPECT_EQ(saved["path"], saved_to.string());
  // The reported size and the bytes on disk are checked separately, since a right count alone
  // would not show that the content was written.
  EXPECT_EQ(saved["bytes"], commands_test::kAttachmentText.size());
  EXPECT_EQ(read_file(saved_to), commands_test::kAttachmentText);

  const fs::path eml_to = scratch.path() / "report.eml";
  const json eml =
      call("export_message_eml",
           json_args({{"id", first["id"]}, {"embeddedPath", json::array()}, {"destination", eml_to.string()}}))
          ->result();
  EXPECT_EQ(eml["path"], eml_to.string());
  // Python's email package reads the file back: the subject and the attachment's name.
  const auto checked = archive::testing::run_program(
      {PYTHON3_EXECUTABLE, "-c",
       "import email,sys,email.policy\n"
       "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.default)\n"
       "print(m['subject']);print([p.get_filename() for p in m.iter_attachments()])",
       eml_to.string()});
  // Each print ends its line, so the output is the subject, a newline, the list as Python spells
  // it, and a last newline.
  EXPECT_EQ(checked.output, std::string(commands_test::kReportSubject) + "\n['notes.txt']\n");

  // A search during indexing could miss the message. The wait gives up silently after its time
  // limit, so the "complete" state checked below is what shows that the index really finished.
  wait_for_index();
  const json found = call("search", json_args({{"query", "quarterly"}, {"offset", 0}, {"limit", 10}}))->result();
  EXPECT_EQ(found["query"], "quarterly");
  // The lower-case query finds "Quarterly report", so case does not matter; the lunch message
  // holds no such word.
  EXPECT_EQ(found["total"], 1U);
  ASSERT_EQ(found["rows"].size(), 1U);
  EXPECT_EQ(found["rows"][0]["id"], first["id"]);
  EXPECT_EQ(found["rows"][0]["folderPath"], json::array({"Inbox"}));
  EXPECT_EQ(found["index"]["state"], "complete");

  // Only the open changed the title; only the open wrote trace lines.
  EXPECT_EQ(platform.titles().size(), 1U);
  EXPECT_EQ(trace_messages().size(), 2U);
}

TEST_F(ArchiveCommandsTest, ServiceErrorsReachThePageUnchangedAsTheErrorObject) {
  // Nothing has been opened in this test yet. Both sides are parsed, so this compares members and
  // values, not their order in the text.
  const json no_archive =
      call("list_messages", json_args({{"folderId", "1.2"}, {"offset", 0}, {"limit", 1}}))->rejection();
  EXPECT_EQ(no_archive, json::parse(R"({"code":"NO_ARCHIVE_OPEN","hint":"Choose Open archive, or drop a PST file onto )"
                                    R"(the window.","message":"Open a mail archive first.","sourceUnchanged":true,)"
                                    R"("title":"No archive is open"})"));
  // The error object's members come in name order, byte for byte.
  EXPECT_EQ(call("get_message", R"({"id":"1.2","embeddedPath":[]})")->rejection().dump(), no_archive.dump());

  // Still no archive is open, yet the reply names the query: a malformed query is reported ahead
  // of the missing archive.
  const json bad_query = call("search", json_args({{"query", "after:"}, {"offset", 0}, {"limit", 1}}))->rejection();
  EXPECT_EQ(bad_query["code"], "INVALID_QUERY");
  EXPECT_EQ(bad_query["title"], "Search not understood");

  open_small();
  // With an archive open, an id that matches nothing in it gets its own code instead of
  // NO_ARCHIVE_OPEN.
  const json stale = call("get_message", R"({"id":"999.2","embeddedPath":[]})")->rejection();
  EXPECT_EQ(stale["code"], "ITEM_NOT_FOUND");
  EXPECT_EQ(stale["title"], "Item not found");
}

// One failing open: the path to try, the file name expected in the trace and the error code
// expected in both the reply and the trace.
struct FailedOpen {
  std::string path;
  std::string name;
  std::string code;
};

TEST_F(ArchiveCommandsTest, FailedOpensTraceTheCodeAndLeaveTheTitle) {
  // A successful open first gives the failures a title to leave alone and an archive to lose.
  open_small();
  const fs::path not_pst = scratch.path() / "notes.pst";
  std::ofstream(not_pst) << "just some text, no signature here";
  const std::vector<FailedOpen> cases = {
      {not_pst.string(), "notes.pst", "NOT_A_PST"},
      {(scratch.path() / "gone.pst").string(), "gone.pst", "NOT_FOUND"},
      {"/", "(no file name)", "NOT_A_PST"},
      {(scratch.path() / "..").string(), "(no file name)", "NOT_A_PST"},
      // Only "/" separates: the trace names the file as the service's error does.
      {(scratch.path() / "Mail\\2021.pst").string(), "Mail\\2021.pst", "NOT_A_PST"},
      {"/" + (scratch.path() / "gone.pst").string(), "gone.pst", "NOT_FOUND"},
  };
  // The table holds only paths, so this file may be written after it, but it must exist before the
  // loop. The temporary stream closes at the end of the statement, which puts the text on disk in
  // time.
  std::ofstream(scratch.path() / "Mail\\2021.pst") << "no signature either";
  for (const auto& failed : cases) {
    SCOPED_TRACE(failed.path);
    // Lines pile up over the cases. The first open wrote two, so the first case starts at 2 and
    // must end at 4, the second starts at 4, and so on.
    const auto before = captured.lines().size();
    const json error = call("open_archive", json_args({{"path", failed.path}}))->rejection();
    EXPECT_EQ(error["code"], failed.code);
    // A path without a usable file name has no name to look for in the message, so only its code
    // and trace lines are checked.
    if (failed.name != "(no file name)") {
      EXPECT_NE(error["message"].get<std::string>().find("“" + failed.name + "”"), std::string::npos)
          << error["message"];
    }
    const auto messages = trace_messages();
    ASSERT_EQ(messages.size(), before + 2);
    EXPECT_EQ(messages[before], "open_archive: start “" + failed.name + "”");
    // The name becomes part of a pattern, so parentheses and back slashes get a back slash in
    // front: "(no file name)" turns into "\(no file name\)". Without that the parentheses would
    // form a group and not match themselves.
    const std::regex failed_line("open_archive: “" +
                                 std::regex_replace(failed.name, std::regex(R"([()\\])"), R"(\$&)") +
                                 "” failed after [0-9]+ ms with \"" + failed.code + "\"");
    EXPECT_TRUE(std::regex_match(messages[before + 1], failed_line)) << messages[before + 1];
  }
  // The first open set the title; no failure changed it, though each closed the archive before.
  EXPECT_EQ(platform.titles().size(), 1U);
  EXPECT_EQ(call("index_status")->result()["state"], "idle");
}

TEST_F(ArchiveCommandsTest, TheTitleNamesTheFileAsTheServiceDoes) {
  // A back slash is an ordinary character in a POSIX file name, so this is one file directly
  // inside the scratch folder.
  const fs::path copy = scratch.path() / "Mail\\2021.pst";
  fs::copy_file(commands_test::small_archive(), copy);
  const json opened = call("open_archive", json_args({{"path", copy.string()}}))->result();
  EXPECT_EQ(opened["archive"]["fileName"], "Mail\\2021.pst");
  EXPECT_EQ(platform.titles(), std::vector<std::string>{"Mail\\2021.pst — Quillmere"});
  const auto messages = trace_messages();
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0], "open_archive: start “Mail\\2021.pst”");
  EXPECT_TRUE(messages[1].starts_with("open_archive: opened “Mail\\2021.pst” in ")) << messages[1];
}

TEST_F(ArchiveCommandsTest, CloseResetsTheTitleWithOrWithoutAnArchive) {
  // Closing with nothing open still resolves with null, and still sets the plain title.
  EXPECT_EQ(call("close_archive")->result(), nullptr);
  open_small();
  wait_for_index();
  EXPECT_EQ(call("close_archive")->result(), nullptr);
  const auto titles = platform.titles();
  // One title for each step: the first close, the open, the second close.
  ASSERT_EQ(titles.size(), 3U);
  EXPECT_EQ(titles[0], "Quillmere");
  EXPECT_EQ(titles[2], "Quillmere");
  EXPECT_EQ(call("list_messages", R"({"folderId":"1.2","offset":0,"limit":1})")->rejection()["code"],
            "NO_ARCHIVE_OPEN");
  EXPECT_EQ(trace_messages().size(), 2U);  // the open's two lines; close writes none
}

TEST_F(ArchiveCommandsTest, IndexProgressEventsCarryTheIndexStatusObject) {
  open_small();
  wait_for_index();
  // The earlier wait watches the service's status, not the events, so the final event is awaited
  // on its own before the list is read.
  ASSERT_TRUE(platform.wait_event("index-progress", [](const json& status) { return status["state"] == "complete"; }));
  const auto events = platform.events_named("index-progress");
  EXPECT_EQ(events.back().text, call("index_status")->json());
  for (const auto& event : events) {
    // Read in written order: a plain json object would sort its keys.
    const auto written = nlohmann::ordered_json::parse(event.text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"state", "indexed", "total", "attachments", "elapsedMs", "error"}));
  }
}

TEST_F(ArchiveCommandsTest, ClosingWhileIndexingSendsOneCancelledEventBeforeTheReply) {
  const json opened =
      call("open_archive", json_args({{"path", commands_test::synthetic_archive(6000).string()}}))->result();
  ASSERT_TRUE(opened.is_object());
  // Closing can only cancel an index that is still running. Should all 6000 items be done already,
  // there is nothing to test.
  if (svc->index_status().state != service::IndexState::Indexing) GTEST_SKIP() << "the index finished first";
  auto closed = call("close_archive");
  // Waiting for the reply first means that an event sent before it is already recorded when the
  // events are counted.
  EXPECT_EQ(closed->result(), nullptr);
  std::size_t cancelled = 0;
  // Each comparison adds 0 or 1, so the sum is the number of cancelled events; a second one would
  // make it 2.
  for (const auto& event : platform.events_named("index-progress")) cancelled += event.payload["state"] == "cancelled";
  EXPECT_EQ(cancelled, 1U);
  const auto event_at = timeline->find("event index-progress cancelled");
  const auto reply_at = timeline->find("reply close_archive resolve");
  // Either position may be missing, so both are checked before they are dereferenced. A smaller
  // position means an earlier entry.
  ASSERT_TRUE(event_at && reply_at);
  EXPECT_LT(*event_at, *reply_at);
}

}  // namespace
