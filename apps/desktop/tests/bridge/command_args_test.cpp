// command_args_test.cpp - arguments read from JSON payloads: accepted values and every refusal.
#include "shell/bridge/command_args.hpp"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "independent_json.hpp"
#include "text/json_writer.hpp"

namespace shell {
namespace {

// Feeds JSON payloads to CommandArgs, reads one key with a typed getter and flattens the result
// into a single string that is either "ok " and the value or the refusal. The table tests hand
// run_cases a command, a key, their rows and a lambda that joins a getter to a show function
// through outcome. The common start of a refusal is added by refused, so tables list just the
// reason. The later tests build their arguments directly, because they read several keys, use
// generated payloads or look at the refusal as JSON.
class CommandArgsReading : public testing::ReadBackTest {};

using service::ExportFormat;
using service::ExportScopeKind;

// "invalid args `{key}` for command `{command}`: {reason}"
std::string refused(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// T is deduced from both parameters, so the show function must take exactly the type the getter
// returns, by const reference. It has to be a plain function, since a lambda does not take part in
// deducing a function pointer.
template <typename T>
std::string outcome(const std::expected<T, Refusal>& read, std::string (*show)(const T&)) {
  return read ? "ok " + show(*read) : read.error();
}

std::string show_text(const std::string& text) { return text; }
// Takes a reference to a plain integer just to fit the signature outcome asks for.
std::string show_count(const std::uint64_t& count) { return std::to_string(count); }
// A semicolon follows each number, so 0 and 1 give [0;1;] and an empty list gives [].
std::string show_counts(const std::vector<std::uint64_t>& counts) {
  std::string text = "[";
  for (const std::uint64_t count : counts) text += std::to_string(count) + ";";
  return text + "]";
}
// Turns the parsed enumerator back into its text, so a row such as "ok eml" covers the way in and
// out.
std::string show_format(const ExportFormat& format) { return std::string(service::export_format_text(format)); }
// Ids are listed in stored order with a space before each, which makes duplicates and reordering
// visible: three ids give "selection 1.2 1.3 1.2" and none gives just "selection".
std::string show_scope(const service::ExportScope& scope) {
  if (const auto* selection = std::get_if<service::ExportScopeSelection>(&scope)) {
    std::string text = "selection";
    for (const std::string& id : selection->ids) text += " " + id;
    return text;
  }
  if (const auto* folder = std::get_if<service::ExportScopeFolder>(&scope)) {
    // The id is printed without quotes, so an empty one leaves two spaces in a row, as in "folder
    // alone".
    return "folder " + folder->folder_id + (folder->include_subfolders ? " with subfolders" : " alone");
  }
  // Reached when the scope is neither a selection nor a folder. A further alternative added to the
  // variant would be shown as archive too until it gets its own branch.
  return "archive";
}
// An event that is not a bulk click is taken to be an extract click. std::get throws for anything
// else, so a new alternative fails here with an exception instead of being shown under a wrong
// name.
std::string show_event(const service::UiEvent& event) {
  if (const auto* bulk = std::get_if<service::BulkExportClick>(&event)) {
    return "bulk " + std::string(service::export_scope_kind_text(bulk->scope)) + " " +
           std::string(service::export_format_text(bulk->format));
  }
  return "extract " + std::string(service::export_scope_kind_text(std::get<service::ExtractAllClick>(event).scope));
}

// For a refusal, expected holds just the reason, because run_cases wraps it with the command and
// key before comparing.
struct ArgumentCase {
  std::string payload;
  std::string expected;  // "ok " and the value shown, or the whole refusal
};

// The key is used only to build the expected refusal. The lambda names the key it reads on its
// own, so the two must be kept equal or the refusal rows fail.
void run_cases(std::string_view command, std::string_view key, const std::vector<ArgumentCase>& cases,
               const std::function<std::string(const CommandArgs&)>& read) {
  for (const ArgumentCase& c : cases) {
    // Names the payload in a failure message; otherwise rows of one table could not be told apart.
    SCOPED_TRACE(c.payload);
    const CommandArgs args = CommandArgs::from_json(command, c.payload);
    const std::string got = read(args);
    // The expected text decides which comparison is made. A payload accepted by mistake still
    // fails, because its "ok " result cannot equal a refusal that begins with "invalid args". No
    // reason may itself begin with "ok ".
    if (c.expected.starts_with("ok ")) {
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_EQ(got, refused(key, command, c.expected));
    }
  }
}

// Unrelated keys are ignored and the key is matched by case, so Path does not count as path. A
// payload that is valid JSON but not an object is reported as a missing key, not as a wrong type.
// The reason quotes the offending number or boolean, while null, sequences and maps are named by
// type alone.
TEST_F(CommandArgsReading, Text) {
  run_cases("open_archive", "path",
            {
                {R"({"path":"/home/me/a.pst"})", "ok /home/me/a.pst"},
                {R"({"path":""})", "ok "},
                {R"({"path":"\u00e9\n\"","other":1})", "ok é\n\""},
                {R"({"path":1})", "invalid type: integer `1`, expected a string"},
                {R"({"path":null})", "invalid type: null, expected a string"},
                {R"({"path":true})", "invalid type: boolean `true`, expected a string"},
                {R"({"path":1.5})", "invalid type: floating point `1.5`, expected a string"},
                {R"({"path":["a"]})", "invalid type: sequence, expected a string"},
                {R"({"path":{}})", "invalid type: map, expected a string"},
                {R"({"Path":"a"})", "command open_archive missing required key path"},
                {R"({})", "command open_archive missing required key path"},
                {R"(["path"])", "command open_archive missing required key path"},
                {R"("path")", "command open_archive missing required key path"},
            },
            [](const CommandArgs& args) { return outcome(args.text("path"), show_text); });
}

// The spelling of a number decides its type before its value is looked at: 10.0 and 1e2 are
// floating point and refused although they are whole, while -0 is an integer and reads as 0. A
// negative integer has the right type but a bad value, so its reason begins with "invalid value".
// When a key is repeated the last one wins, so the -1 before the 3 is never complained about.
TEST_F(CommandArgsReading, Count) {
  // The limits are tried from both sides. 18446744073709551615 is the largest value accepted, and
  // one more no longer fits an integer, so it is reported as the floating point
  // 18446744073709551616.0. The smallest signed 64-bit number is still reported as an integer.
  // 1e400 is beyond the range of a double, which makes the whole payload unreadable and gives the
  // bytes payload reason.
  run_cases(
      "list_messages", "offset",
      {
          {R"({"offset":0})", "ok 0"},
          {R"({"offset":200})", "ok 200"},
          {R"({"offset":18446744073709551615})", "ok 18446744073709551615"},
          {R"({"offset":-0})", "ok 0"},
          {R"({"offset":-1})", "invalid value: integer `-1`, expected u64"},
          {R"({"offset":-9223372036854775808})", "invalid value: integer `-9223372036854775808`, expected u64"},
          {R"({"offset":10.0})", "invalid type: floating point `10.0`, expected u64"},
          {R"({"offset":1e2})", "invalid type: floating point `100.0`, expected u64"},
          {R"({"offset":0.5})", "invalid type: floating point `0.5`, expected u64"},
          {R"({"offset":18446744073709551616})", "invalid type: floating point `18446744073709551616.0`, expected u64"},
          {R"({"offset":1e400})",
           "command list_messages expected a value for key offset but the IPC call used "
           "a bytes payload"},
          {R"({"offset":"5"})", "invalid type: string \"5\", expected u64"},
          {R"({"offset":null})", "invalid type: null, expected u64"},
          {R"({"offset":false})", "invalid type: boolean `false`, expected u64"},
          {R"({"offset":[1]})", "invalid type: sequence, expected u64"},
          {R"({"limit":5})", "command list_messages missing required key offset"},
          {R"({"offset":-1,"offset":3})", "ok 3"},
      },
      [](const CommandArgs& args) { return outcome(args.count("offset"), show_count); });
}

// One bad element refuses the list and no partial list is returned. Elements are checked in order,
// so [1,2.5,-3] names 2.5 and not -3. The end of the reason tells the level at fault: "expected a
// sequence" for the container and "expected u64" for an element.
TEST_F(CommandArgsReading, CountListIsRefusedWhole) {
  run_cases("get_message", "embeddedPath",
            {
                {R"({"embeddedPath":[]})", "ok []"},
                {R"({"embeddedPath":[0,1]})", "ok [0;1;]"},
                {R"({"embeddedPath":[1,-2]})", "invalid value: integer `-2`, expected u64"},
                {R"({"embeddedPath":[1,2.5,-3]})", "invalid type: floating point `2.5`, expected u64"},
                {R"({"embeddedPath":[[1]]})", "invalid type: sequence, expected u64"},
                {R"({"embeddedPath":{"0":1}})", "invalid type: map, expected a sequence"},
                {R"({"embeddedPath":"0"})", "invalid type: string \"0\", expected a sequence"},
                {R"({"embeddedPath":null})", "invalid type: null, expected a sequence"},
            },
            [](const CommandArgs& args) { return outcome(args.count_list("embeddedPath"), show_counts); });
}

// A format is either a string or a map whose single key is the name and whose value is null. Names
// are matched by case. A map with no key or with two gets the same reason, and a known name with a
// value other than null, even an empty map, is refused.
TEST_F(CommandArgsReading, ExportFormatInBothForms) {
  run_cases("start_export", "format",
            {
                {R"({"format":"eml"})", "ok eml"},
                {R"({"format":"mbox"})", "ok mbox"},
                {R"({"format":"attachments"})", "ok attachments"},
                {R"({"format":{"eml":null}})", "ok eml"},
                {R"({"format":{"attachments":null}})", "ok attachments"},
                {R"({"format":"EML"})", "unknown variant `EML`, expected one of `eml`, `mbox`, `attachments`"},
                {R"({"format":""})", "unknown variant ``, expected one of `eml`, `mbox`, `attachments`"},
                {R"({"format":{"pst":null}})", "unknown variant `pst`, expected one of `eml`, `mbox`, `attachments`"},
                {R"({"format":{}})", "invalid value: map, expected map with a single key"},
                {R"({"format":{"eml":null,"mbox":null}})", "invalid value: map, expected map with a single key"},
                {R"({"format":{"eml":0}})", "invalid type: integer `0`, expected null"},
                {R"({"format":{"eml":{}}})", "invalid type: map, expected null"},
                {R"({"format":0})", "invalid type: integer `0`, expected string or map"},
                {R"({"format":["eml"]})", "invalid type: sequence, expected string or map"},
                {R"({"format":null})", "invalid type: null, expected string or map"},
            },
            [](const CommandArgs& args) { return outcome(args.export_format("format"), show_format); });
}

// The object form takes its members in any order and ignores those the chosen type does not use,
// such as folderId beside a selection. The array form is positional with the type first, and the
// lengths in its reasons include that type: ["folder","1.9"] has length 2 where 3 are needed. Ids
// are kept in order with duplicates, and an empty list or folder id is accepted here.
TEST_F(CommandArgsReading, ExportScopeInObjectAndArrayForm) {
  run_cases(
      "start_export", "scope",
      {
          {R"({"scope":{"type":"selection","ids":["1.2","1.3","1.2"]}})", "ok selection 1.2 1.3 1.2"},
          {R"({"scope":{"type":"selection","ids":[]}})", "ok selection"},
          {R"({"scope":{"type":"selection","ids":["1.2"],"folderId":"1.9"}})", "ok selection 1.2"},
          {R"({"scope":{"type":"folder","folderId":"1.9","includeSubfolders":true}})", "ok folder 1.9 with subfolders"},
          {R"({"scope":{"includeSubfolders":false,"folderId":"","type":"folder","x":[[]]}})", "ok folder  alone"},
          {R"({"scope":{"type":"archive","folderId":"1.9"}})", "ok archive"},
          {R"({"scope":["folder","1.9",true]})", "ok folder 1.9 with subfolders"},
          {R"({"scope":["selection",["a"]]})", "ok selection a"},
          {R"({"scope":["archive"]})", "ok archive"},
          {R"({"scope":{"type":"folder","folderId":"1.9"}})", "missing field `includeSubfolders`"},
          {R"({"scope":{"type":"folder","includeSubfolders":true}})", "missing field `folderId`"},
          {R"({"scope":{"type":"folder","folderId":"1.9","includeSubfolders":1}})",
           "invalid type: integer `1`, expected a boolean"},
          {R"({"scope":{"type":"folder","folderId":"1.9","includeSubfolders":"true"}})",
           "invalid type: string \"true\", expected a boolean"},
          {R"({"scope":{"type":"folder","folderId":9,"includeSubfolders":true}})",
           "invalid type: integer `9`, expected a string"},
          {R"({"scope":{"type":"selection"}})", "missing field `ids`"},
          {R"({"scope":{"type":"selection","ids":"1.2"}})", "invalid type: string \"1.2\", expected a sequence"},
          {R"({"scope":{"type":"selection","ids":["1.2",3]}})", "invalid type: integer `3`, expected a string"},
          {R"({"scope":{"type":"Archive"}})",
           "unknown variant `Archive`, expected one of `selection`, `folder`, `archive`"},
          {R"({"scope":{"ids":[]}})", "missing field `type`"},
          {R"({"scope":{"type":null}})", "invalid type: null, expected variant identifier"},
          {R"({"scope":[]})", "missing field `type`"},
          {R"({"scope":["archive",1]})", "invalid length 2, expected an array of 1 element for variant `archive`"},
          {R"({"scope":["folder","1.9"]})", "invalid length 2, expected an array of 3 elements for variant `folder`"},
          {R"({"scope":["selection"]})", "invalid length 1, expected an array of 2 elements for variant `selection`"},
          {R"({"scope":"archive"})", "invalid type: string \"archive\", expected internally tagged enum ExportScope"},
          {R"({"scope":7})", "invalid type: integer `7`, expected internally tagged enum ExportScope"},
      },
      [](const CommandArgs& args) { return outcome(args.export_scope("scope"), show_scope); });
}

// Events are stricter than scopes: an unused member is refused by name, so format is an error on
// extract_all_clicked although bulk_export_clicked requires it. The scope here is just a kind,
// written as a string or as a single-key map like a format. Array lengths again count the type, so
// a type, a scope and a stray third element are reported as length 3 where 2 are expected.
TEST_F(CommandArgsReading, UiEventInObjectAndArrayForm) {
  run_cases(
      "track_event", "event",
      {
          {R"({"event":{"type":"bulk_export_clicked","scope":"folder","format":"mbox"}})", "ok bulk folder mbox"},
          {R"({"event":{"format":{"eml":null},"scope":{"selection":null},"type":"bulk_export_clicked"}})",
           "ok bulk selection eml"},
          {R"({"event":{"type":"extract_all_clicked","scope":"archive"}})", "ok extract archive"},
          {R"({"event":["bulk_export_clicked","archive","attachments"]})", "ok bulk archive attachments"},
          {R"({"event":["extract_all_clicked",{"folder":null}]})", "ok extract folder"},
          {R"({"event":{"type":"extract_all_clicked","scope":"archive","format":"eml"}})",
           "unknown field `format`, expected `scope`"},
          {R"({"event":{"type":"bulk_export_clicked","scope":"archive","format":"eml","extra":1}})",
           "unknown field `extra`, expected `scope` or `format`"},
          {R"({"event":{"type":"bulk_export_clicked","format":"eml"}})", "missing field `scope`"},
          {R"({"event":{"type":"bulk_export_clicked","scope":"archive"}})", "missing field `format`"},
          {R"({"event":{"scope":"archive"}})", "missing field `type`"},
          {R"({"event":{"type":"clicked"}})",
           "unknown variant `clicked`, expected `bulk_export_clicked` or `extract_all_clicked`"},
          {R"({"event":{"type":7}})", "invalid type: integer `7`, expected variant identifier"},
          {R"({"event":{"type":"extract_all_clicked","scope":"all"}})",
           "unknown variant `all`, expected one of `selection`, `folder`, `archive`"},
          {R"({"event":{"type":"bulk_export_clicked","scope":"archive","format":"pdf"}})",
           "unknown variant `pdf`, expected one of `eml`, `mbox`, `attachments`"},
          {R"({"event":{"type":"extract_all_clicked","scope":null}})", "invalid type: null, expected string or map"},
          {R"({"event":[]})", "missing field `type`"},
          {R"({"event":[null]})", "invalid type: null, expected variant identifier"},
          {R"({"event":["extract_all_clicked"]})",
           "invalid length 1, expected an array of 2 elements for variant `extract_all_clicked`"},
          {R"({"event":["extract_all_clicked","archive","eml"]})",
           "invalid length 3, expected an array of 2 elements for variant `extract_all_clicked`"},
          {R"({"event":["bulk_export_clicked","archive"]})",
           "invalid length 2, expected an array of 3 elements for variant `bulk_export_clicked`"},
          {R"({"event":"bulk_export_clicked"})",
           "invalid type: string \"bulk_export_clicked\", expected internally tagged enum UiEvent"},
          {R"({"event":null})", "invalid type: null, expected internally tagged enum UiEvent"},
      },
      [](const CommandArgs& args) { return outcome(args.ui_event("event"), show_event); });
}

// Both arguments are bad, but a getter looks at its own key alone, so reading format reports
// format and says nothing about scope. Which refusal a command returns therefore depends on the
// order in which it reads its arguments.
TEST_F(CommandArgsReading, TheFirstUnreadableArgumentRefusesTheCall) {
  const CommandArgs args = CommandArgs::from_json("start_export", R"({"format":"EML","scope":7})");
  const auto format = args.export_format("format");
  // Must stop the test here, since calling error() on a result that holds a value is undefined.
  ASSERT_FALSE(format);
  EXPECT_EQ(format.error(),
            refused("format", "start_export", "unknown variant `EML`, expected one of `eml`, `mbox`, `attachments`"));
  // Arguments read before a bad one and independent keys read separately are unaffected.
  const CommandArgs listing = CommandArgs::from_json("list_messages", R"({"folderId":"1.2","offset":0,"limit":0})");
  // value() throws if the read was refused, so an unexpected refusal fails the test instead of
  // comparing garbage.
  EXPECT_EQ(listing.text("folderId").value(), "1.2");
  EXPECT_EQ(listing.count("offset").value(), 0U);
  EXPECT_EQ(listing.count("limit").value(), 0U);
}

// Building the arguments from an unreadable payload does not fail by itself. The problem surfaces
// when a key is read, and then has the same reason whatever was wrong with the text.
TEST_F(CommandArgsReading, PayloadsThatAreNotJsonAreABytesPayload) {
  const std::string bytes_reason =
      "command open_archive expected a value for key path but the IPC call used a bytes payload";
  // The nested arrays go under x, a key that is never read, after a perfectly good path. The
  // refusal of the deeper payload thus shows that the whole text has to parse before any key is
  // available.
  std::string deep_ok = "{\"path\":\"a\",\"x\":";
  std::string deep_bad = deep_ok;
  // The payload object is level 1: 63 more levels are accepted, 64 more are not.
  for (int i = 0; i < 63; ++i) deep_ok += "[";
  for (int i = 0; i < 63; ++i) deep_ok += "]";
  deep_ok += "}";
  // Together with the object this makes 65 levels, one more than the 64 of the accepted payload.
  // The brackets are balanced, so depth is the one thing wrong with it.
  for (int i = 0; i < 64; ++i) deep_bad += "[";
  for (int i = 0; i < 64; ++i) deep_bad += "]";
  deep_bad += "}";
  // A parser that recursed for each bracket without a bound could run out of stack on this one.
  std::string very_deep(1'000'000, '[');
  const std::pair<std::string, std::string> cases[] = {
      {deep_ok, "ok a"},
      {deep_bad, bytes_reason},
      {very_deep, bytes_reason},
      {"", bytes_reason},
      {"{", bytes_reason},
      {R"({"path":"a",})", bytes_reason},
      {R"({"path":'a'})", bytes_reason},
      {"{\"path\":\"a\xff\"}", bytes_reason},
      {"{\"path\":\"\xed\xa0\x80\"}", bytes_reason},
      {R"({"path":"\ud800"})", bytes_reason},
      {"{\"path\":\"tab\there\"}", bytes_reason},
      {R"({"path":"a"} trailing)", bytes_reason},
      {R"({"path":NaN})", bytes_reason},
      {"\xef\xbb\xbf{\"path\":\"bom\"}", "ok bom"},
  };
  for (const auto& [payload, expected] : cases) {
    // Shortened so that the payload of a million brackets does not flood a failure message.
    SCOPED_TRACE(payload.substr(0, 80));
    // The temporary arguments are gone after this statement, which is fine because the result owns
    // its string.
    const auto path = CommandArgs::from_json("open_archive", payload).text("path");
    const std::string got = path ? "ok " + *path : path.error();
    EXPECT_EQ(got, expected.starts_with("ok ") ? expected : refused("path", "open_archive", expected));
  }
  // Arguments built from bytes have no text to parse, yet reading a key gives the very same
  // refusal as broken JSON.
  EXPECT_EQ(CommandArgs::from_bytes("open_archive").text("path").error(),
            refused("path", "open_archive", bytes_reason));
}

// The query value is a quote, a backslash and a newline. The refusal carries these three
// characters as they are between its own quotes, and json_string then escapes everything once.
// That is why the expected text has two escaped quotes in a row and a single \n; escaping in the
// refusal as well would double the backslashes.
TEST_F(CommandArgsReading, RefusalsTravelAsJsonStrings) {
  const auto refusal = CommandArgs::from_json("search", R"({"query":"\"\\\n"})").count("query");
  ASSERT_FALSE(refusal);
  const std::string text = text::json_string(refusal.error());
  EXPECT_EQ(text, R"("invalid args `query` for command `search`: invalid type: string \"\"\\\n\", expected u64")");
  // Confirms that the escaped refusal is valid JSON on its own, apart from matching the literal
  // above.
  read_back(text);
}

}  // namespace
}  // namespace shell
