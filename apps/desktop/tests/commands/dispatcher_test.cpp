// dispatcher_test.cpp - which names the dispatcher takes, how it refuses unreadable arguments, and
// that its calls run side by side and answer once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_harness.hpp"
#include "session/open_archive_state.hpp"
#include "shell/commands/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;
using commands_test::CommandTest;
using commands_test::json_args;
using nlohmann::json;

class DispatcherTest : public CommandTest {};

// Each name is a near miss of a command or foreign to the table: other case, blanks at either end,
// a hyphen, one letter short or long. Being refused here means dispatch returns false and touches
// nothing, so the caller still owns a usable call and may offer it elsewhere.
TEST_F(DispatcherTest, NamesOutsideTheTableAreNotTakenAndTheCallIsLeftAsItWas) {
  // The entry built with an explicit length holds the eight letters of app_info and a NUL, nine
  // characters in all. A lookup that compared C strings would stop at the NUL and take it for
  // app_info.
  const std::vector<std::string> unknown = {"Open_archive",    "OPEN_ARCHIVE",
                                            "open_archive ",   " open_archive",
                                            "open-archive",    "open_archiv",
                                            "open_archives",   "",
                                            "app_info\n",      std::string("app_info\0", 9),
                                            "index-status",    "appInfo",
                                            "pick_archive",    "close",
                                            "search_messages", "track-event"};
  for (const auto& name : unknown) {
    // Dumping through JSON escapes the newline and the NUL, so a failing name stays readable in
    // the test output.
    SCOPED_TRACE(json(name).dump());
    auto slot = std::make_shared<commands_test::ReplySlot>();
    shell::PageCall call{name, "{}", commands_test::recording_reply(slot, timeline, name)};
    EXPECT_FALSE(dispatcher->dispatch(std::move(call)));
    // The call is read after std::move on purpose. The move is only a cast to an rvalue reference,
    // so name, arguments and reply survive as long as dispatch takes nothing out of them before it
    // has matched the name.
    EXPECT_EQ(call.command, name);
    EXPECT_EQ(call.arguments, "{}");
    ASSERT_NE(call.reply, nullptr);
    EXPECT_FALSE(slot->answered());
  }
  EXPECT_TRUE(trace_messages().empty());
}

// Both checks run right after the call with no waiting in between, so a command moved onto a task
// would fail here. A rejection counts as an answer too: cancel_export_job, for one, has no job to
// cancel.
TEST_F(DispatcherTest, SynchronousCommandsHaveRepliedWhenDispatchReturns) {
  for (const char* name : {"cancel_export_job", "export_job_status", "index_status", "open_external_link",
                           "open_output_folder", "track_event", "app_info"}) {
    SCOPED_TRACE(name);
    auto slot = call(name);
    EXPECT_TRUE(slot->answered());
    EXPECT_EQ(slot->answers(), 1);
  }
}

TEST_F(DispatcherTest, AsynchronousCommandsReplyLaterFromTheirTask) {
  // Both pickers block their worker on the dialog, so neither can have replied on return.
  platform.script_pick(shell::PickCancelled{}, /*hold=*/true);
  auto held = call("pick_archive_file");
  // Waits until the dialog is really open. Without this the next check could pass merely because
  // the task had not started yet.
  ASSERT_TRUE(platform.wait_pick_held());
  EXPECT_FALSE(held->answered());
  platform.release_pick();
  // A cancelled dialog is a normal result, the JSON null, and not an error.
  EXPECT_EQ(held->result(), nullptr);
}

// The refusal is a plain JSON string, unlike the objects with code, title and hint that the
// commands themselves reject with.
struct RefusalCase {
  const char* command;
  const char* arguments;
  const char* refusal;
};

TEST_F(DispatcherTest, UnreadableArgumentsAreRefusedWithTheBridgeText) {
  // Each row has a single bad argument, so the table does not settle which of two would be
  // reported first. Keys are case sensitive: {"Path": ...} counts as a missing path. A number of
  // the right kind but out of range is an invalid value (-1 for a u64), while "10" or 0.5 in its
  // place is an invalid type.
  const std::vector<RefusalCase> cases = {
      {"open_archive", "{}",
       "invalid args `path` for command `open_archive`: command open_archive missing required key path"},
      {"open_archive", R"({"Path":"/a.pst"})",
       "invalid args `path` for command `open_archive`: command open_archive missing required key path"},
      {"open_archive", R"({"path":7})",
       "invalid args `path` for command `open_archive`: invalid type: integer `7`, "
       "expected a string"},
      {"open_archive", "not json",
       "invalid args `path` for command `open_archive`: command open_archive expected a value for key path but the "
       "IPC call used a bytes payload"},
      {"list_messages", R"({"offset":0,"limit":10})",
       "invalid args `folderId` for command `list_messages`: command list_messages missing required key folderId"},
      {"list_messages", R"({"folderId":"1.2","offset":-1,"limit":10})",
       "invalid args `offset` for command `list_messages`: invalid value: integer `-1`, expected u64"},
      {"list_messages", R"({"folderId":"1.2","offset":0,"limit":"10"})",
       "invalid args `limit` for command `list_messages`: invalid type: string \"10\", expected u64"},
      {"get_message", R"({"id":"1.2","embeddedPath":[0,-1]})",
       "invalid args `embeddedPath` for command `get_message`: invalid value: integer `-1`, expected u64"},
      {"get_message", R"({"id":"1.2"})",
       "invalid args `embeddedPath` for command `get_message`: command get_message missing required key embeddedPath"},
      {"save_attachment", R"({"id":"1.2","embeddedPath":[],"destination":"/tmp/x"})",
       "invalid args `index` for command `save_attachment`: command save_attachment missing required key index"},
      {"export_message_eml", R"({"id":"1.2","embeddedPath":[],"destination":null})",
       "invalid args `destination` for command `export_message_eml`: invalid type: null, expected a string"},
      {"search", R"({"query":"x","offset":0.5,"limit":1})",
       "invalid args `offset` for command `search`: invalid type: floating point `0.5`, expected u64"},
      {"start_export", R"({"format":"zip","scope":{"type":"archive"},"destination":"/tmp/x"})",
       "invalid args `format` for command `start_export`: unknown variant `zip`, expected one of `eml`, `mbox`, "
       "`attachments`"},
      {"start_export", R"({"format":"eml","scope":{"type":"folder","folderId":"1.9"},"destination":"/tmp/x"})",
       "invalid args `scope` for command `start_export`: missing field `includeSubfolders`"},
      {"start_export", R"({"format":"eml","scope":{"type":"archive"}})",
       "invalid args `destination` for command `start_export`: command start_export missing required key "
       "destination"},
      {"track_event", R"({"event":{"type":"clicked","scope":"archive"}})",
       "invalid args `event` for command `track_event`: unknown variant `clicked`, expected `bulk_export_clicked` or "
       "`extract_all_clicked`"},
      {"track_event", "{}",
       "invalid args `event` for command `track_event`: command track_event missing required key event"},
      {"open_output_folder", "{}",
       "invalid args `path` for command `open_output_folder`: command open_output_folder missing required key path"},
      {"open_external_link", R"({"url":["https://a"]})",
       "invalid args `url` for command `open_external_link`: invalid type: sequence, expected a string"},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(std::string(refused.command) + " " + refused.arguments);
    // The table mixes synchronous commands with ones that answer from a task, so every row waits
    // for its reply.
    auto slot = call_and_wait(refused.command, refused.arguments);
    EXPECT_EQ(slot->rejection(), json(refused.refusal));
    EXPECT_EQ(slot->answers(), 1);
  }
  // A refused call writes no trace line, changes no title and reaches no opener.
  EXPECT_TRUE(trace_messages().empty());
  EXPECT_TRUE(platform.titles().empty());
  EXPECT_TRUE(platform.opened_uris().empty());
  EXPECT_TRUE(platform.opened_folders().empty());
  // The start_export rows were refused while their arguments were read, so the service holds no
  // job at all.
  EXPECT_FALSE(svc->export_job_status().has_value());
}

TEST_F(DispatcherTest, WithoutAServiceEveryCommandThatNeedsOneIsRefusedAndThePickersStillRun) {
  // Destroys the fixture's dispatcher before the next is built; assignment alone would construct
  // the new one while the old still exists.
  dispatcher.reset();
  dispatcher = std::make_unique<shell::Dispatcher>(nullptr, platform, *trace);
  for (const char* name : {"open_archive", "close_archive", "list_messages", "get_message", "save_attachment",
                           "export_message_eml", "search", "start_export", "cancel_export_job", "export_job_status",
                           "index_status", "open_output_folder", "track_event", "app_info"}) {
    SCOPED_TRACE(name);
    // All commands get the same path argument, which does not suit most of them. That
    // list_messages still reports the missing service, and not a missing folderId, shows that the
    // service is looked for before the arguments are read.
    auto slot = call_and_wait(name, R"({"path":"/a.pst"})");
    EXPECT_EQ(slot->rejection(), json(std::string("state not managed for field `svc` on command `") + name + "`"));
  }
  // open_external_link takes no service.
  EXPECT_EQ(call_and_wait("open_external_link", R"({"url":"https://example.com"})")->result(), nullptr);
  // No pick is scripted for this call; the null reply shows that the picker ran to its end without
  // a service.
  EXPECT_EQ(call_and_wait("pick_export_folder")->result(), nullptr);
  EXPECT_TRUE(platform.titles().empty());
}

TEST_F(DispatcherTest, CallsInFlightAreServedWhileAPickerHoldsItsWorker) {
  // The archive must be open before the picker is held, because the list calls need the folder id
  // from this reply.
  auto opened = call("open_archive", json_args({{"path", commands_test::small_archive().string()}}))->result();
  const std::string inbox = opened["initialFolderId"].get<std::string>();

  platform.script_pick(std::filesystem::path("/home/ann/archive.pst"), /*hold=*/true);
  auto picker = call("pick_archive_file");
  ASSERT_TRUE(platform.wait_pick_held());

  std::vector<std::shared_ptr<commands_test::ReplySlot>> lists;
  // All twelve calls are sent before any reply is awaited, so they can overlap. Their offsets run
  // 0, 1, 2 and start again, with one row asked for each time.
  for (int i = 0; i < 12; ++i) {
    lists.push_back(call("list_messages", json_args({{"folderId", inbox}, {"offset", i % 3}, {"limit", 1}})));
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const json page = lists[i]->result();
    EXPECT_EQ(page["total"], 2U);
    // The folder holds two messages. Offsets 0 and 1 give one row each; offset 2 equals the total
    // and gives an empty page, not an error. Slots are read by index, so a reply delivered to the
    // wrong call would show as a wrong offset.
    EXPECT_EQ(page["offset"], std::min<std::size_t>(i % 3, 2));
    EXPECT_EQ(page["rows"].size(), i % 3 < 2 ? 1U : 0U);
    EXPECT_EQ(lists[i]->answers(), 1);
  }
  // All twelve lists have been answered by now while the dialog is still open, so the held worker
  // did not block them.
  EXPECT_FALSE(picker->answered());
  platform.release_pick();
  EXPECT_EQ(picker->result(), json("/home/ann/archive.pst"));
}

TEST_F(DispatcherTest, AfterShutdownKnownNamesAreRefusedAtOnceAndUnknownOnesStillNotTaken) {
  dispatcher->shutdown();
  // Shutting down a second time must do no harm, as more than one exit path may ask for it.
  dispatcher->shutdown();
  for (const char* name : {"index_status", "open_archive", "pick_archive_file"}) {
    SCOPED_TRACE(name);
    auto slot = call(name, R"({"path":"/a.pst"})");
    // Checked without waiting, even for open_archive and pick_archive_file, which normally answer
    // from a task. After shutdown the refusal has to come from dispatch itself.
    ASSERT_TRUE(slot->answered());
    EXPECT_EQ(slot->rejection(), json(std::string("command ") + name + " refused: the application is closing"));
  }
  // The reply is null here, so the name must be found unknown before anything tries to answer
  // through it.
  shell::PageCall unknown{"Index_status", "{}", nullptr};
  EXPECT_FALSE(dispatcher->dispatch(std::move(unknown)));
  EXPECT_TRUE(platform.picks().empty());
}

struct OverlapCase {
  const char* name;
  const char* second;  // the call sent while the first, held, open is under way
  // True when the service must end up holding the small archive, false when it must hold none.
  bool small_open_after;
};

// An open held on its way (a large file on a slow disk) and a second call sent meanwhile: the
// second takes effect after the first, so what the page was told last is what the service holds.
TEST_F(DispatcherTest, AnOpenOvertakenByALaterCallNeverTakesEffectAfterIt) {
  const std::vector<OverlapCase> cases = {
      {"a small open", "open_archive", true},
      {"a close", "close_archive", false},
  };
  const fs::path slow = commands_test::synthetic_archive(40);
  const fs::path small = commands_test::small_archive();
  for (const auto& overlap : cases) {
    SCOPED_TRACE(overlap.name);
    // Clears what the previous case may have left open, so each case starts without an archive.
    svc->close_archive();
    // The seam names the one path whose open is held on its way; the small archive has another
    // path and opens at full speed.
    dispatcher = std::make_unique<shell::Dispatcher>(svc, platform, *trace,
                                                     shell::CommandSeams{.slow_open_path = slow.string()});
    // The platform keeps its titles across the cases, so only growth beyond this count proves that
    // this case set one.
    const std::size_t titles_before = platform.titles().size();
    auto first = call("open_archive", json_args({{"path", slow.string()}}));
    auto second = call(overlap.second, json_args({{"path", small.string()}}));
    // Waits for the second call alone. The first is then checked without waiting, which proves
    // that it had answered earlier. If the two ran unordered, the small open would finish during
    // the hold, and the slow one would then replace it although the page had been told of the
    // small archive last.
    const json second_answer = second->result();
    EXPECT_TRUE(first->answered()) << "the earlier open answers first";
    EXPECT_TRUE(first->resolved());

    const auto archive = svc->current_archive();
    const std::vector<std::string> titles = platform.titles();
    ASSERT_GT(titles.size(), titles_before);
    if (overlap.small_open_after) {
      ASSERT_TRUE(archive);
      EXPECT_EQ((*archive)->path, small);
      EXPECT_EQ(titles.back(), small.filename().string() + " — Quillmere");
      // Lists with the folder id from the second answer, so the id the page was given must belong
      // to the archive now held. A total of 2 is the small archive's count.
      const auto listed = call_and_wait(
          "list_messages", json_args({{"folderId", second_answer["initialFolderId"]}, {"offset", 0}, {"limit", 5}}));
      EXPECT_EQ(listed->result()["total"], 2U);
    } else {
      EXPECT_FALSE(archive) << "the close came last";
      EXPECT_EQ(titles.back(), "Quillmere");
    }
  }
}

}  // namespace
