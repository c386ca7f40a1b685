// installation_record_test.cpp - reading and rewriting installation.json.
#include "service/usage/installation_record.hpp"

#include <limits>
#include <regex>

#include <gtest/gtest.h>

#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace {

using archive::testing::lines_of;
using archive::testing::read_file;
using archive::testing::ScratchFolder;
using archive::testing::write_text_file;
using service::InstallationRecord;
using service::load_installation_record;

// Loads installation records and checks both the record returned and the installation.json left
// behind, because one call reads the file, counts the launch and writes the file back. file_text
// builds the text expected after a write, and is_new_id recognises a freshly made id by its form.
// A file without a usable id leads to a new id, a first run and the count 1; a file with an id but
// no usable count keeps the id and also gives 1. The table test covers what the reader accepts,
// and the tests after it cover escaping and failed writes.
bool is_new_id(const std::string& id) {
  static const std::regex kForm("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  return id.size() == 36 && std::regex_match(id, kForm);
}

// Puts the id in as it stands, without escaping, so the result matches a written file only for ids
// that need none.
std::string file_text(std::string_view id, std::uint64_t count) {
  return "{\n  \"install_id\": \"" + std::string(id) + "\",\n  \"launch_count\": " + std::to_string(count) + "\n}\n";
}

TEST(InstallationRecord, WithoutADataFolderEveryStartIsAFirstRunWithANewId) {
  const InstallationRecord first = load_installation_record(std::nullopt);
  const InstallationRecord second = load_installation_record(std::nullopt);
  for (const InstallationRecord& record : {first, second}) {
    EXPECT_TRUE(is_new_id(record.install_id)) << record.install_id;
    EXPECT_EQ(record.launch_count, 1U);
    EXPECT_TRUE(record.first_run);
  }
  // Without a folder there is nowhere to keep an id, so the second load cannot know the first one.
  EXPECT_NE(first.install_id, second.install_id);
}

TEST(InstallationRecord, AFirstStartWritesTheFourLinesAndTheNextOneCountsOn) {
  const ScratchFolder scratch;
  const auto dir = scratch.path() / "config" / "quillmere";  // made with its parents
  const InstallationRecord first = load_installation_record(dir);
  EXPECT_TRUE(is_new_id(first.install_id)) << first.install_id;
  EXPECT_EQ(first.launch_count, 1U);
  EXPECT_TRUE(first.first_run);
  const std::string text = read_file(dir / "installation.json");
  EXPECT_EQ(text, file_text(first.install_id, 1));
  EXPECT_EQ(lines_of(text).size(), 4U);
  // The text is first written to this temporary name and then renamed, so a start that succeeds
  // leaves no such file.
  EXPECT_FALSE(std::filesystem::exists(dir / "installation.json.tmp"));

  const InstallationRecord second = load_installation_record(dir);
  // The id was found in the file, so it is kept, first_run is false and the count goes from 1 to
  // 2.
  EXPECT_EQ(second, (InstallationRecord{first.install_id, 2, false}));
  EXPECT_EQ(read_file(dir / "installation.json"), file_text(first.install_id, 2));
}

struct FileCase {
  const char* what;
  std::string contents;
  std::optional<std::string> id;  // absent: a new id and a first run
  // The count after the load, so one more than in the file: 41 gives 42. It is 1 where no count
  // could be read.
  std::uint64_t launch_count;
};

TEST(InstallationRecord, ReadsTheIdAndCountByTheirKeys) {
  // Counting stops at the maximum instead of wrapping to 0: both 2^64 - 2 and 2^64 - 1 give 2^64 -
  // 1. A stored 2^64 does not fit the type and is treated as no count, giving 1.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // The reader looks for the quoted keys and does not insist on valid JSON, so junk around them is
  // accepted. After the colon only white space may come before the value: the quoted "9" is no
  // count and the bare abc is no id. Losing the id loses the count as well, so a stored 4 comes
  // out as 1. An empty id still counts as an id.
  const FileCase cases[] = {
      {"the id line only", "{\n  \"install_id\": \"abc\"\n}\n", "abc", 1},
      {"spaces before the count", R"({"install_id": "abc", "launch_count":   41})", "abc", 42},
      {"Unicode white space after the colons", "{\"install_id\":\u3000\u00a0\"abc\", \"launch_count\":\u2003\n7}",
       "abc", 8},
      {"keys in any order and place", R"(x "launch_count" : 5 y "install_id" junk: "a:b")", "a:b", 6},
      {"an empty id", R"({"install_id": "", "launch_count": 3})", "", 4},
      {"no digits", R"({"install_id": "abc", "launch_count": "9"})", "abc", 1},
      {"a count without its colon", R"({"install_id": "abc", "launch_count" 9})", "abc", 1},
      {"a count too large", R"({"install_id": "abc", "launch_count": 18446744073709551616})", "abc", 1},
      {"the largest count stays there", R"({"install_id": "abc", "launch_count": 18446744073709551615})", "abc", kMax},
      {"one below the largest", R"({"install_id": "abc", "launch_count": 18446744073709551614})", "abc", kMax},
      {"an unquoted id", R"({"install_id": abc, "launch_count": 4})", std::nullopt, 1},
      {"no id key", R"({"id": "abc", "launch_count": 4})", std::nullopt, 1},
      {"an unquoted key", R"({install_id: "abc", "launch_count": 4})", std::nullopt, 1},
      {"no colon after the key", R"({"install_id" "abc"})", std::nullopt, 1},
      {"an unterminated id", "{\"install_id\": \"abc", std::nullopt, 1},
      {"not UTF-8", "{\"install_id\": \"abc\xff\"}", std::nullopt, 1},
      {"an empty file", "", std::nullopt, 1},
      {"a file too large to be ours", R"({"install_id": "abc"})" + std::string(70'000, ' '), std::nullopt, 1},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder scratch;
    write_text_file(scratch.path() / "installation.json", c.contents);
    const InstallationRecord record = load_installation_record(scratch.path());
    if (c.id) {
      EXPECT_EQ(record.install_id, *c.id);
      EXPECT_FALSE(record.first_run);
    } else {
      EXPECT_TRUE(is_new_id(record.install_id)) << record.install_id;
      EXPECT_TRUE(record.first_run);
    }
    EXPECT_EQ(record.launch_count, c.launch_count);
    // The file is rewritten whole in the standard form, whatever junk it held before.
    EXPECT_EQ(read_file(scratch.path() / "installation.json"), file_text(record.install_id, record.launch_count));
  }
}

TEST(InstallationRecord, AnIdWithBackslashesOrControlCharactersIsWrittenAsValidJson) {
  const ScratchFolder scratch;
  const auto file = scratch.path() / "installation.json";
  // The literal is split after \x01 because a hex escape takes in each hex digit that follows, and
  // the d would become part of it.
  write_text_file(file,
                  "{\"install_id\": \"a\\b\tc\x01"
                  "d\xc3\xa9\", \"launch_count\": 1}");
  const InstallationRecord record = load_installation_record(scratch.path());
  // The raw tab and the 0x01 byte make the input invalid JSON. The backslash before b stays a
  // backslash and is not turned into a backspace.
  EXPECT_EQ(record.install_id,
            "a\\b\tc\x01"
            "d\xc3\xa9");  // read as it stands, up to the next quote
  // An outside script reads the rewritten file, which shows that the backslash and the control
  // characters were escaped on writing.
  const archive::testing::CheckerRun run = archive::testing::run_checker("read_json.py", {file.string()});
  ASSERT_EQ(run.exit_code, 0) << read_file(file);
  EXPECT_EQ(run.output, R"({"install_id":"a\\b\tc\u0001d\u00e9","launch_count":2})");
}

TEST(InstallationRecord, AnEscapedIdStaysTheSameAcrossLaunches) {
  const ScratchFolder scratch;
  write_text_file(scratch.path() / "installation.json", "{\"install_id\": \"a\\\\b \\\"q\\\"\", \"launch_count\": 1}");
  const std::string first = load_installation_record(scratch.path()).install_id;
  // In the file the backslash and the quotes are escaped; loading undoes that.
  EXPECT_EQ(first, "a\\b \"q\"");
  // If loading did not undo what writing adds, the backslashes would grow with each launch.
  for (int launch = 0; launch < 3; ++launch) EXPECT_EQ(load_installation_record(scratch.path()).install_id, first);
  // The file began at 1, the first load made it 2, the loop 3, 4 and 5, and this load makes it 6.
  EXPECT_EQ(load_installation_record(scratch.path()).launch_count, 6U);
}

TEST(InstallationRecord, APlainIdIsWrittenBackByteForByte) {
  const ScratchFolder scratch;
  const auto file = scratch.path() / "installation.json";
  const std::string id = "Hand-Edited id with spaces, \xc3\xa9 and / slashes";
  write_text_file(file, file_text(id, 9));
  EXPECT_EQ(load_installation_record(scratch.path()).install_id, id);
  // The two bytes of the accented letter and the slashes are written as themselves, not as
  // escapes, and the count goes from 9 to 10.
  EXPECT_EQ(read_file(file), file_text(id, 10));
  const archive::testing::CheckerRun run = archive::testing::run_checker("read_json.py", {file.string()});
  EXPECT_EQ(run.exit_code, 0);
}

TEST(InstallationRecord, WriteFailuresAreIgnored) {
  const ScratchFolder scratch;
  // The data folder is a file: nothing can be made inside it.
  write_text_file(scratch.path() / "file", "x");
  const InstallationRecord record = load_installation_record(scratch.path() / "file");
  // The failure is not reported: the caller gets a usable first-run record that was simply not
  // saved.
  EXPECT_TRUE(record.first_run);
  EXPECT_EQ(record.launch_count, 1U);
  // installation.json is a folder that is not empty: the rename fails and the temporary file stays.
  std::filesystem::create_directories(scratch.path() / "installation.json" / "inside");
  const InstallationRecord blocked = load_installation_record(scratch.path());
  EXPECT_TRUE(blocked.first_run);
  // The temporary file holds the complete text with the very id that was returned, so the write
  // finished before the rename was tried.
  EXPECT_EQ(read_file(scratch.path() / "installation.json.tmp"), file_text(blocked.install_id, 1));
}

}  // namespace
