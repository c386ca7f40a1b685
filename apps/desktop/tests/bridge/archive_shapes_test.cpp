// archive_shapes_test.cpp - the opened archive, listing pages, search results and index status
// byte for byte, each also read back by Python.
#include "shell/bridge/archive_shapes.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "independent_json.hpp"

namespace shell {
namespace {

// Fills service structs by hand, turns them into JSON with the write functions and compares the
// result with literals. The four fixtures add no state of their own and only group the tests by
// the kind of reply. Two helpers, folder and row, supply the repeated nested values, so a test
// spells out just the fields it is about. Most tests compare the complete text, which also pins
// key order and the absence of spaces. The two spelling tables search for a single key instead,
// and the deep chain compares only its tail.
class IndexStatusShape : public testing::ReadBackTest {};
class MessagePageShape : public testing::ReadBackTest {};
class OpenedArchiveShape : public testing::ReadBackTest {};
class SearchResultShape : public testing::ReadBackTest {};

using archive::ItemKind;
using service::FolderKind;
using service::FolderNode;

// Equals 18446744073709551615. A writer that went through a double would round it to
// 18446744073709551616, and one that used a signed type would print -1, so this value exposes both
// conversions.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The path is the chain of names from the root down to and including this folder. It is passed in
// rather than derived from the nesting, so callers have to keep it in step with name. Leaving out
// children gives a leaf, which is written with an empty array.
FolderNode folder(std::string id, std::string name, std::vector<std::string> path, FolderKind kind, std::uint64_t items,
                  std::vector<FolderNode> children = {}) {
  return FolderNode{std::move(id), std::move(name), std::move(path), kind, items, std::move(children)};
}

// The four folders come out as 1.8226, 1.8258, 1.8290 and then 1.8322, so a subtree is finished
// before its next sibling starts. The item counts of the folders add up to 6 while the archive
// claims kMax, which shows that the writer copies the archive totals and does not sum the tree.
TEST_F(OpenedArchiveShape, TreeIsWrittenDepthFirstAndTheInitialFolderLast) {
  service::OpenedArchive opened;
  // Designated initializers must follow the declaration order of the struct, so reordering its
  // members stops this from compiling.
  opened.archive = {.path = "/home/me/mail/archive.pst",
                    .file_name = "archive.pst",
                    .size_bytes = 271360,
                    .format_label = "Outlook data file (Unicode PST)",
                    .support_level = service::SupportLevel::Supported,
                    .folder_count = 4,
                    .item_count = kMax,
                    .hidden_item_count = 0,
                    .warnings = {"Part of the archive's internal index could not be read (2 problem(s))."},
                    .opened_in_ms = 12};
  opened.folders = {
      folder("1.8226", "Inbox", {"Inbox"}, FolderKind::Mail, 3,
             {folder("1.8258", "Sub \"quoted\"\t", {"Inbox", "Sub \"quoted\"\t"}, FolderKind::Other, 0,
                     {folder("1.8290", "深い", {"Inbox", "Sub \"quoted\"\t", "深い"}, FolderKind::Notes, 1)})}),
      folder("1.8322", "Calendar", {"Calendar"}, FolderKind::Calendar, 2),
  };
  opened.initial_folder_id = "1.8226";
  // The format label ends in a parenthesis followed by a quote, which would close an ordinary R"(
  // literal early, hence the ~ delimiter on that piece. Inside raw literals \t is a backslash and
  // a letter, the escaped form of the real tab set above.
  expect_text(write_opened_archive(opened),
              R"({"archive":{"path":"/home/me/mail/archive.pst","fileName":"archive.pst","sizeBytes":271360,)"
              R"~("formatLabel":"Outlook data file (Unicode PST)","supportLevel":"supported","folderCount":4,)~"
              R"("itemCount":18446744073709551615,"hiddenItemCount":0,)"
              R"("warnings":["Part of the archive's internal index could not be read (2 problem(s))."],)"
              R"("openedInMs":12},"folders":[)"
              R"({"id":"1.8226","name":"Inbox","path":["Inbox"],"kind":"mail","itemCount":3,"children":[)"
              R"({"id":"1.8258","name":"Sub \"quoted\"\t","path":["Inbox","Sub \"quoted\"\t"],"kind":"other",)"
              R"("itemCount":0,"children":[{"id":"1.8290","name":"深い","path":["Inbox","Sub \"quoted\"\t","深い"],)"
              R"("kind":"notes","itemCount":1,"children":[]}]}]},)"
              R"({"id":"1.8322","name":"Calendar","path":["Calendar"],"kind":"calendar","itemCount":2,)"
              R"("children":[]}],"initialFolderId":"1.8226"})");
}

// Fields left at their defaults still appear: counts as 0, lists as [] and the initial folder as
// null, so a reader can rely on the keys being there. The path holds one backslash in memory and
// two in the JSON.
TEST_F(OpenedArchiveShape, NoFoldersAndNoInitialFolder) {
  service::OpenedArchive opened;
  opened.archive.path = "C:\\a.ost";
  opened.archive.file_name = "a.ost";
  opened.archive.format_label = "Offline Outlook data file (OST, development only)";
  opened.archive.support_level = service::SupportLevel::Experimental;
  expect_text(write_opened_archive(opened),
              R"({"archive":{"path":"C:\\a.ost","fileName":"a.ost","sizeBytes":0,)"
              R"~("formatLabel":"Offline Outlook data file (OST, development only)","supportLevel":"experimental",)~"
              R"("folderCount":0,"itemCount":0,"hiddenItemCount":0,"warnings":[],"openedInMs":0},)"
              R"("folders":[],"initialFolderId":null})");
}

// Each pass writes an archive with one folder, so the text holds a single kind. The closing quote
// is part of the search, which keeps a longer spelling with the same beginning from matching. The
// table is a plain list, so a new enumerator has to be added here by hand.
TEST_F(OpenedArchiveShape, EveryFolderKindHasItsSpelling) {
  const std::pair<FolderKind, const char*> kinds[] = {
      {FolderKind::Mail, "mail"},   {FolderKind::Calendar, "calendar"}, {FolderKind::Contacts, "contacts"},
      {FolderKind::Tasks, "tasks"}, {FolderKind::Notes, "notes"},       {FolderKind::Journal, "journal"},
      {FolderKind::Other, "other"},
  };
  for (const auto& [kind, text] : kinds) {
    service::OpenedArchive opened;
    opened.folders = {folder("1.1", "f", {"f"}, kind, 0)};
    EXPECT_NE(write_opened_archive(opened).find("\"kind\":\"" + std::string(text) + "\""), std::string::npos) << text;
  }
}

// Builds from the inside out: the leaf is 1.0, and each of the 65 rounds wraps a copy of the chain
// so far in a new parent, ending with 1.65 outermost and 66 folders in total.
TEST_F(OpenedArchiveShape, AFolderChainAtTheTreesDepthBoundIsWrittenWhole) {
  service::OpenedArchive opened;
  FolderNode node = folder("1.0", "leaf", {}, FolderKind::Mail, 0);
  for (int level = 1; level <= 65; ++level)
    node = folder("1." + std::to_string(level), "f", {}, FolderKind::Mail, 0, {node});
  opened.folders = {node};
  const std::string text = write_opened_archive(opened);
  // The comparison below covers just the end of the text, so the whole of it is read back here to
  // prove that the opening part is well formed too.
  read_back(text);
  // The leaf ends in an empty children array, each of the 65 parents adds ]} and the last piece
  // closes the folders list. With two parents the tail would be "children":[]}]}]} before that
  // piece. A chain cut short would have fewer closers and fail.
  std::string closing = R"("children":[]})";
  for (int level = 1; level <= 65; ++level) closing.append("]}");
  closing.append(R"(],"initialFolderId":null})");
  EXPECT_TRUE(text.ends_with(closing)) << text;
}

// Folder id, subject and sender are fixed, with quotes and a non-ASCII letter so that each row
// exercises escaping. Pass std::nullopt for a date or size that is absent.
service::MessageRow row(std::string id, ItemKind kind, std::optional<std::string> date, bool attachments,
                        std::optional<std::uint64_t> size) {
  return service::MessageRow{std::move(id), "1.8226", kind, "Re: \"Q3\"", "Anna Ø", std::move(date), attachments, size};
}

// Absent values keep their key and are written as null. The second row has both absent, while the
// first has a date and the largest possible size.
TEST_F(MessagePageShape, RowsWriteNullForAbsentDateAndSize) {
  service::MessagePage page{.folder_id = "1.8226", .total = 2, .offset = 0, .rows = {}};
  page.rows.push_back(row("1.2097604", ItemKind::Email, "2024-03-02T09:15:00Z", true, kMax));
  page.rows.push_back(row("1.2097636", ItemKind::DistributionList, std::nullopt, false, std::nullopt));
  expect_text(write_message_page(page),
              R"({"folderId":"1.8226","total":2,"offset":0,"rows":[)"
              R"({"id":"1.2097604","folderId":"1.8226","kind":"email","subject":"Re: \"Q3\"","from":"Anna Ø",)"
              R"("date":"2024-03-02T09:15:00Z","hasAttachments":true,"sizeBytes":18446744073709551615},)"
              R"({"id":"1.2097636","folderId":"1.8226","kind":"distribution-list","subject":"Re: \"Q3\"",)"
              R"("from":"Anna Ø","date":null,"hasAttachments":false,"sizeBytes":null}]})");
}

// With 7 items the offsets run from 0 to 6, so offset 7 is the first one past the end. The total
// stays 7 although rows is empty, and the spaces around the folder id are kept.
TEST_F(MessagePageShape, APagePastTheEndHasNoRows) {
  const service::MessagePage page{.folder_id = " odd id ", .total = 7, .offset = 7, .rows = {}};
  expect_text(write_message_page(page), R"({"folderId":" odd id ","total":7,"offset":7,"rows":[]})");
}

// The hyphen in distribution-list shows that spellings are not just lower-cased enumerator names.
// A fresh page per kind keeps an earlier row from satisfying the search.
TEST_F(MessagePageShape, EveryItemKindHasItsSpelling) {
  const std::pair<ItemKind, const char*> kinds[] = {
      {ItemKind::Email, "email"},
      {ItemKind::Meeting, "meeting"},
      {ItemKind::Appointment, "appointment"},
      {ItemKind::Contact, "contact"},
      {ItemKind::DistributionList, "distribution-list"},
      {ItemKind::Task, "task"},
      {ItemKind::Note, "note"},
      {ItemKind::Journal, "journal"},
      {ItemKind::Report, "report"},
      {ItemKind::Other, "other"},
  };
  for (const auto& [kind, text] : kinds) {
    service::MessagePage page;
    page.rows.push_back(row("1.1", kind, std::nullopt, false, std::nullopt));
    EXPECT_NE(write_message_page(page).find("\"kind\":\"" + std::string(text) + "\""), std::string::npos) << text;
  }
}

// The parsed part deliberately disagrees with the query text: x:y and the after date do not occur
// in the query. The output follows result.parsed, so the writer does not parse the query again.
// The query itself keeps its outer spaces.
TEST_F(SearchResultShape, HitsAddTheirFolderPath) {
  service::SearchResult result;
  result.query = "  report from:anna has:attachment  ";
  result.parsed.text = {"report", "x:y"};
  result.parsed.from = {"anna"};
  result.parsed.after = "2022-01-01";
  result.parsed.has_attachment = true;
  // A hit pairs a row with a folder path, and the path is written as the last key of the same
  // object, not as a nested one. An empty path gives [].
  result.rows.push_back(
      {row("1.2097604", ItemKind::Meeting, "2024-03-02T09:15:00Z", true, std::nullopt), {"Inbox", "Sub"}});
  result.rows.push_back({row("1.2097636", ItemKind::Report, std::nullopt, false, std::nullopt), {}});
  result.total = 2;
  result.took_ms = 3;
  result.index = {.state = service::IndexState::Indexing, .indexed = 5, .total = 9, .attachments = 1, .elapsed_ms = 40};
  expect_text(write_search_result(result),
              R"({"query":"  report from:anna has:attachment  ","parsed":{"text":["report","x:y"],"from":["anna"],)"
              R"("to":[],"subject":[],"folder":[],"after":"2022-01-01","before":null,"hasAttachment":true},"rows":[)"
              R"({"id":"1.2097604","folderId":"1.8226","kind":"meeting","subject":"Re: \"Q3\"","from":"Anna Ø",)"
              R"("date":"2024-03-02T09:15:00Z","hasAttachments":true,"sizeBytes":null,"folderPath":["Inbox","Sub"]},)"
              R"({"id":"1.2097636","folderId":"1.8226","kind":"report","subject":"Re: \"Q3\"","from":"Anna Ø",)"
              R"("date":null,"hasAttachments":false,"sizeBytes":null,"folderPath":[]}],"total":2,"tookMs":3,)"
              R"("index":{"state":"indexing","indexed":5,"total":9,"attachments":1,"elapsedMs":40,"error":null}})");
}

// An unset attachment filter is null, not false, so a reader can tell no filter from a filter for
// items without attachments. The index object is present even when nothing was searched.
TEST_F(SearchResultShape, AnEmptyQueryStillDescribesTheIndex) {
  service::SearchResult result;
  result.query = " ";
  expect_text(write_search_result(result),
              R"({"query":" ","parsed":{"text":[],"from":[],"to":[],"subject":[],"folder":[],"after":null,)"
              R"("before":null,"hasAttachment":null},"rows":[],"total":0,"tookMs":0,)"
              R"("index":{"state":"idle","indexed":0,"total":0,"attachments":0,"elapsedMs":0,"error":null}})");
}

TEST_F(IndexStatusShape, EachStateHasItsSpellingAndOnlyFailedCarriesAnError) {
  struct Case {
    service::IndexStatus status;
    std::string expected;
  };
  // The first case is a default status and so also fixes idle as the starting state. The failed
  // case ends its error in a real newline, which must come out as the two characters \n.
  const Case cases[] = {
      {{}, R"({"state":"idle","indexed":0,"total":0,"attachments":0,"elapsedMs":0,"error":null})"},
      {{.state = service::IndexState::Indexing, .indexed = 1, .total = 2, .attachments = 3, .elapsed_ms = 4},
       R"({"state":"indexing","indexed":1,"total":2,"attachments":3,"elapsedMs":4,"error":null})"},
      {{.state = service::IndexState::Complete,
        .indexed = kMax,
        .total = kMax,
        .attachments = kMax,
        .elapsed_ms = kMax},
       R"({"state":"complete","indexed":18446744073709551615,"total":18446744073709551615,)"
       R"("attachments":18446744073709551615,"elapsedMs":18446744073709551615,"error":null})"},
      {{.state = service::IndexState::Cancelled},
       R"({"state":"cancelled","indexed":0,"total":0,"attachments":0,"elapsedMs":0,"error":null})"},
      {{.state = service::IndexState::Failed, .error = "search index write failed: disk full\n"},
       R"({"state":"failed","indexed":0,"total":0,"attachments":0,"elapsedMs":0,)"
       R"("error":"search index write failed: disk full\n"})"},
  };
  for (const Case& c : cases) expect_text(write_index_status(c.status), c.expected);
}

}  // namespace
}  // namespace shell
