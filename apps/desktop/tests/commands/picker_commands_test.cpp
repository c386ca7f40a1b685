// picker_commands_test.cpp - the two pickers over scripted dialogs: their replies, errors and
// trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_harness.hpp"

namespace {

using commands_test::CommandTest;
using nlohmann::json;

// One row scripts a dialog's outcome and gives both things it must lead to: the reply to the page
// and the exact trace lines, in order.
struct PickerCase {
  const char* label;
  const char* command;
  shell::PickOutcome outcome;
  /// The reply: a resolved JSON text, or the rejection's message.
  bool resolves;
  std::string reply;
  std::vector<std::string> trace;
};

class PickerCommandsTest : public CommandTest {};

TEST_F(PickerCommandsTest, EachOutcomeGivesItsReplyAndItsTraceLines) {
  // The reply keeps the path as picked, while the file picker traces just its last part:
  // /home/ann/notes.txt/ is returned with its slash and traced as notes.txt. Nor does the picker
  // insist on a .pst name. The folder picker traces no location at all, so a chosen, non-local or
  // unreadable folder leaves one line.
  const std::vector<PickerCase> cases = {
      {"file cancelled",
       "pick_archive_file",
       shell::PickCancelled{},
       true,
       "null",
       {"pick_archive_file: native open dialog shown", "pick_archive_file: dialog closed without returning a file"}},
      {"file chosen",
       "pick_archive_file",
       std::filesystem::path("/home/ann/Mail/Archive 2021.PST"),
       true,
       R"("/home/ann/Mail/Archive 2021.PST")",
       {"pick_archive_file: native open dialog shown", "pick_archive_file: dialog returned “Archive 2021.PST”"}},
      {"file not a pst, trailing separator kept",
       "pick_archive_file",
       std::filesystem::path("/home/ann/notes.txt/"),
       true,
       R"("/home/ann/notes.txt/")",
       {"pick_archive_file: native open dialog shown", "pick_archive_file: dialog returned “notes.txt”"}},
      {"file non-local",
       "pick_archive_file",
       shell::PickedNonLocal{"URL is not a valid path"},
       false,
       "The chosen item is not a file on this computer: URL is not a valid path",
       {"pick_archive_file: native open dialog shown",
        "pick_archive_file: dialog returned a non-file location: URL is not a valid path"}},
      {"file not UTF-8",
       "pick_archive_file",
       std::filesystem::path("/home/ann/a\xff\xfe.pst"),
       false,
       "The file's location contains characters this app cannot pass on. Move or rename the file and try again.",
       {"pick_archive_file: native open dialog shown", "pick_archive_file: dialog returned “a\uFFFD\uFFFD.pst”"}},
      {"folder cancelled",
       "pick_export_folder",
       shell::PickCancelled{},
       true,
       "null",
       {"pick_export_folder: native folder dialog shown", "pick_export_folder: dialog closed without a folder"}},
      {"folder chosen",
       "pick_export_folder",
       std::filesystem::path("/home/ann/Export \"q\"\\"),
       true,
       R"("/home/ann/Export \"q\"\\")",
       {"pick_export_folder: native folder dialog shown"}},
      {"folder non-local",
       "pick_export_folder",
       shell::PickedNonLocal{"URL is not a valid path"},
       false,
       "The chosen item is not a folder on this computer: URL is not a valid path",
       {"pick_export_folder: native folder dialog shown"}},
      {"folder not UTF-8",
       "pick_export_folder",
       std::filesystem::path("/srv/\xc3("),
       false,
       "The folder's location contains characters this app cannot pass on. Choose another folder.",
       {"pick_export_folder: native folder dialog shown"}},
  };
  for (const auto& picker : cases) {
    SCOPED_TRACE(picker.label);
    // Trace lines pile up over the rows, so each row remembers where its own begin.
    const auto lines_before = trace_messages().size();
    platform.script_pick(picker.outcome);
    auto slot = call_and_wait(picker.command);
    // Stops the test on the wrong kind of reply, since the branches below would read a result from
    // a rejection or the reverse. The raw reply is printed to show what came instead.
    ASSERT_EQ(slot->resolved(), picker.resolves) << slot->json();
    if (picker.resolves) {
      // Compared as text and as a value: the text pins the escaping, as in the folder name with
      // quotes and a backslash, and the value shows that a JSON parser gets the same path back.
      EXPECT_EQ(slot->json(), picker.reply);
      EXPECT_EQ(slot->result(), json::parse(picker.reply));
    } else {
      // The failures share code, title and hint, and differ in the message alone. A path that is
      // not UTF-8 ends here too, because a JSON string cannot carry it: \xff and \xfe are no UTF-8
      // bytes, and \xc3 needs a continuation byte where "(" follows. The trace can still name the
      // file, with U+FFFD for each bad byte.
      const json error = slot->rejection();
      EXPECT_EQ(error["code"], "INTERNAL");
      EXPECT_EQ(error["title"], "Something went wrong");
      EXPECT_EQ(error["message"], picker.reply);
      EXPECT_EQ(error["hint"],
                "Try again. If it keeps happening, reopen the archive. The archive file was not changed.");
    }
    const auto messages = trace_messages();
    // Compares just the lines this row added. The cast is there because iterator offsets are
    // signed while size() is not.
    EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(lines_before), messages.end()),
              picker.trace);
  }
  const std::vector<shell::PickerKind> kinds = platform.picks();
  // One dialog for each row, so no outcome made a command ask twice. The first row is a file pick
  // and the last a folder pick, which the next two checks rely on; keep that in mind when adding
  // rows.
  ASSERT_EQ(kinds.size(), cases.size());
  EXPECT_EQ(kinds.front(), shell::PickerKind::ArchiveFile);
  EXPECT_EQ(kinds.back(), shell::PickerKind::ExportFolder);
  // Picking an archive does not open it, so the window title is left alone.
  EXPECT_TRUE(platform.titles().empty());
}

TEST_F(PickerCommandsTest, WithTracingOffNothingIsWritten) {
  // A log file is named although tracing is off, to show that the file setting does not switch
  // tracing on by itself.
  retrace({.enabled = false, .startup = false, .file = scratch.path() / "off.log"});
  platform.script_pick(std::filesystem::path("/a.pst"));
  EXPECT_EQ(call_and_wait("pick_archive_file")->result(), json("/a.pst"));
  EXPECT_TRUE(captured.lines().empty());
  // The file must not even be created; an empty log would fail here.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "off.log"));
}

}  // namespace
