// export_commands_test.cpp - bulk exports through the commands: the job's reply and its progress
// events in order, cancelling, opening the output folder, and closing while a job runs.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "command_harness.hpp"

namespace {

namespace fs = std::filesystem;
using commands_test::CommandTest;
using commands_test::json_args;
using nlohmann::json;

/// Enough items that a job is still running when the test acts on it.
constexpr std::uint32_t kLongExportItems = 20000;

// The helpers cover the two steps a test needs before it can act on a job: get one started, then
// wait until its events show the wanted state.
class ExportCommandsTest : public CommandTest {
 protected:
  /// Opens `archive` and starts an EML export of all of it into `folder`; the job's reply.
  json start_whole_export(const fs::path& archive, const fs::path& folder) {
    // Reading the result waits for the open to finish. An export sent before that could be refused
    // for want of an open archive.
    const json opened = call("open_archive", json_args({{"path", archive.string()}}))->result();
    // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot be
    // used in a function that returns json.
    EXPECT_TRUE(opened.is_object());
    return call("start_export",
                json_args({{"format", "eml"}, {"scope", {{"type", "archive"}}}, {"destination", folder.string()}}))
        ->result();
  }
  bool wait_state(const std::string& state) {
    // Matches on the state field of the event payload alone. The result is false when no such
    // event is seen, so callers assert on it before they read the timeline.
    return platform.wait_event("export-progress", [&](const json& job) { return job["state"] == state; });
  }
};

TEST_F(ExportCommandsTest, AnExportRepliesWithThePreparingJobAndReportsEachChangeAfterwards) {
  const fs::path out = scratch.path() / "out";
  // The returned job is the snapshot taken when the call replied. It does not change later, which
  // is why its state can still be compared with preparing.
  const json job = start_whole_export(commands_test::small_archive(), out);
  EXPECT_EQ(job["state"], "preparing");
  EXPECT_EQ(job["format"], "eml");
  EXPECT_EQ(job["scopeLabel"], "the whole archive");
  EXPECT_EQ(job["summary"], nullptr);
  ASSERT_TRUE(wait_state("completed"));

  // The preparing event is sent while the call runs, so before its reply; the rest follow.
  const auto preparing = timeline->find("event export-progress preparing");
  const auto replied = timeline->find("reply start_export resolve");
  const auto completed = timeline->find("event export-progress completed");
  // Each position is empty if its entry was not found, so this must hold before they are
  // dereferenced. Events and replies are written to one shared timeline, which makes their
  // positions comparable.
  ASSERT_TRUE(preparing && replied && completed);
  EXPECT_LT(*preparing, *replied);
  EXPECT_LT(*replied, *completed);

  const auto events = platform.events_named("export-progress");
  // The first event and the reply carry the same job, compared as text, so a page may start from
  // either.
  EXPECT_EQ(events.front().payload.dump(), job.dump());
  const json last = events.back().payload;
  EXPECT_EQ(last["done"], last["total"]);
  EXPECT_EQ(last["total"], 2U);
  // The status command gives back the last event's snapshot, so a page that missed events can
  // catch up with one call.
  EXPECT_EQ(call("export_job_status")->result().dump(), last.dump());

  const auto messages = trace_messages();
  ASSERT_EQ(messages.size(), 3U);
  // The two lines before this one come from opening the archive; starting the export adds exactly
  // one.
  EXPECT_EQ(messages[2], "start_export: EML into a chosen folder");

  // Only the finished job's output folder opens, written exactly as the job wrote it.
  const std::string output_dir = last["summary"]["outputDir"];
  EXPECT_EQ(call("open_output_folder", json_args({{"path", output_dir}}))->result(), nullptr);
  EXPECT_EQ(platform.opened_folders(), std::vector<fs::path>{fs::path(output_dir)});
  std::string shouting = output_dir;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  for (char& c : shouting) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The folder is compared as text, not resolved. A trailing slash or an added /. leads to the
  // same place on disk and is refused all the same, as are the upper-case spelling and an empty
  // path.
  for (const std::string& other : {output_dir + "/", shouting, output_dir + "/.", std::string()}) {
    SCOPED_TRACE(other);
    const json refused = call("open_output_folder", json_args({{"path", other}}))->rejection();
    EXPECT_EQ(refused, json::parse(R"({"code":"DESTINATION_INVALID","hint":"Pick a folder you can write to and a )"
                                   R"(file name that is not the archive itself.","message":"Only the folder of the )"
                                   R"(last export can be opened from here.","sourceUnchanged":true,)"
                                   R"("title":"Choose a different location"})"));
  }
  // Still the single folder from the accepted call, so none of the refused spellings reached the
  // opener.
  EXPECT_EQ(platform.opened_folders().size(), 1U);

  // The last job outlives the archive.
  EXPECT_EQ(call("close_archive")->result(), nullptr);
  EXPECT_EQ(call("export_job_status")->result()["state"], "completed");

  // An opener that fails is an internal error with its words.
  platform.fail_opener("no file manager");
  // The archive is closed by now and the path is still accepted, so it is the opener that fails
  // here and not the check on the folder.
  const json failed = call("open_output_folder", json_args({{"path", output_dir}}))->rejection();
  EXPECT_EQ(failed["code"], "INTERNAL");
  EXPECT_EQ(failed["message"], "The folder could not be opened: no file manager");
}

TEST_F(ExportCommandsTest, StartExportTracesItsFormatBeforeTheServiceDecides) {
  const std::vector<std::pair<const char*, const char*>> formats = {
      {"eml", "EML"}, {"mbox", "MBOX"}, {"attachments", "attachments"}};
  // No archive is open, so each start is refused, yet its trace line is there. The label follows
  // the format: mbox gives "start_export: MBOX into a chosen folder", while attachments stays in
  // lower case.
  for (const auto& [format, label] : formats) {
    SCOPED_TRACE(format);
    const json refused = call("start_export", json_args({{"format", format},
                                                         {"scope", {{"type", "archive"}}},
                                                         {"destination", (scratch.path() / "x").string()}}))
                             ->rejection();
    EXPECT_EQ(refused["code"], "NO_ARCHIVE_OPEN");
    EXPECT_EQ(trace_messages().back(), std::string("start_export: ") + label + " into a chosen folder");
  }
  // Three refused starts leave three lines, so the refusal itself is not traced.
  EXPECT_EQ(trace_messages().size(), 3U);
}

TEST_F(ExportCommandsTest, NothingToOpenOrCancelBeforeAnyExport) {
  EXPECT_EQ(call("export_job_status")->result(), nullptr);
  // With no export to compare against, the answer is ITEM_NOT_FOUND whatever the path.
  // DESTINATION_INVALID is for a path that differs from an existing export's folder.
  EXPECT_EQ(call("open_output_folder", R"({"path":"/tmp"})")->rejection(),
            json::parse(R"({"code":"ITEM_NOT_FOUND","hint":"Export something first.","message":"There is no )"
                        R"(finished export.","sourceUnchanged":true,"title":"Nothing to open"})"));
  EXPECT_EQ(call("cancel_export_job")->rejection(),
            json::parse(R"({"code":"ITEM_NOT_FOUND","hint":"Start an export first.","message":"There is no export )"
                        R"(to cancel.","sourceUnchanged":true,"title":"No export is running"})"));
  // The request to cancel is traced even though it is refused; the other two commands write
  // nothing.
  EXPECT_EQ(trace_messages(), std::vector<std::string>{"cancel_export_job: requested"});
}

TEST_F(ExportCommandsTest, CancellingRepliesAtOnceAndTheCancelledEventComesLater) {
  const fs::path out = scratch.path() / "long";
  const json job = start_whole_export(commands_test::synthetic_archive(kLongExportItems), out);
  // The cancel must meet a job that is at work. The large item count keeps the job from completing
  // between this wait and the cancel.
  ASSERT_TRUE(wait_state("running"));
  // While the job runs its destination is the folder that opens.
  EXPECT_EQ(call("open_output_folder", json_args({{"path", job["destination"]}}))->result(), nullptr);

  EXPECT_EQ(call("cancel_export_job")->result(), nullptr);
  ASSERT_TRUE(wait_state("cancelled"));
  const auto replied = timeline->find("reply cancel_export_job resolve");
  const auto cancelled = timeline->find("event export-progress cancelled");
  ASSERT_TRUE(replied && cancelled);
  // Cancelling only asks the job to stop, so its reply comes before the cancelled event. A page
  // must wait for that event before it treats the job as ended.
  EXPECT_LT(*replied, *cancelled);
  EXPECT_EQ(call("export_job_status")->result()["state"], "cancelled");
  // A cancelled job is still reported by export_job_status but no longer counts as running, so a
  // second cancel is refused.
  EXPECT_EQ(call("cancel_export_job")->rejection()["title"], "No export is running");
  const auto messages = trace_messages();
  // One line for the accepted request and one for the refused one.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "cancel_export_job: requested"), 2);
}

TEST_F(ExportCommandsTest, TheCloseCommandWhileAnExportRunsCancelsItBeforeReplying) {
  start_whole_export(commands_test::synthetic_archive(kLongExportItems), scratch.path() / "long");
  ASSERT_TRUE(wait_state("running"));
  EXPECT_EQ(call("close_archive")->result(), nullptr);
  const auto cancelled = timeline->find("event export-progress cancelled");
  const auto replied = timeline->find("reply close_archive resolve");
  ASSERT_TRUE(cancelled && replied);
  // The reverse of the order after cancel_export_job: closing waits for the job to end, so once it
  // has replied no export is still reading the archive.
  EXPECT_LT(*cancelled, *replied);
  EXPECT_EQ(platform.titles().back(), "Quillmere");
}

TEST_F(ExportCommandsTest, ClosingAtExitWhileAnExportRunsEndsWithoutWaitingOnTheMainLoop) {
  start_whole_export(commands_test::synthetic_archive(kLongExportItems), scratch.path() / "long");
  ASSERT_TRUE(wait_state("running"));
  // The shell's exit: the dispatcher stops first, then the archive is closed on the main thread,
  // which meanwhile runs no loop. Listeners that waited for the loop would hang here.
  auto exit = std::async(std::launch::async, [this] {
    // Shutdown comes first so that no new command can reach the service while the archive is being
    // closed.
    dispatcher->shutdown();
    svc->close_archive();
  });
  // The bounded wait turns a hang into a failure with a message instead of leaving the test stuck
  // in get().
  ASSERT_EQ(exit.wait_for(commands_test::kPatience), std::future_status::ready) << "closing at exit hung";
  const auto events = platform.events_named("export-progress");
  // Nothing waits for this event, so it must have been delivered by the time close_archive
  // returned.
  EXPECT_EQ(events.back().payload["state"], "cancelled");
  EXPECT_EQ(svc->export_job_status()->state, service::ExportJobState::Cancelled);
}

}  // namespace
