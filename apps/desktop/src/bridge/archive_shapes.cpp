// archive_shapes.cpp - the opened archive with its folder tree, a listing page, a search result
// and the index status.
#include "shell/bridge/archive_shapes.hpp"

#include <vector>

#include "archive/source/item_kind.hpp"
#include "service/folders/folder_info.hpp"
#include "shape_parts.hpp"

namespace shell {
namespace {

// Turns an opened archive, a listing page, a search result and an index status into JSON text.
// Each function that returns a string makes its own JsonWriter, lets helpers append to it, and
// moves the finished text out with take() as its last step. Members appear in the order of the
// calls, and a key() call must come right before the helper that writes its value. The folder tree
// is walked with an explicit stack, while the other shapes are written straight through.
void write_summary(text::JsonWriter& out, const service::ArchiveSummary& summary) {
  out.begin_object();
  out.member("path", summary.path);
  out.member("fileName", summary.file_name);
  out.member("sizeBytes", summary.size_bytes);
  out.member("formatLabel", summary.format_label);
  out.member("supportLevel", service::support_level_text(summary.support_level));
  out.member("folderCount", summary.folder_count);
  out.member("itemCount", summary.item_count);
  out.member("hiddenItemCount", summary.hidden_item_count);
  out.key("warnings");
  out.string_array(summary.warnings);
  out.member("openedInMs", summary.opened_in_ms);
  out.end_object();
}

// Depth first with a stack of open child lists: a node's object stays open until its children
// array has been written, so the nesting of the text follows the tree.
void write_folders(text::JsonWriter& out, const std::vector<service::FolderNode>& folders) {
  // One child list that is being written, with the index of the next node to write from it. The
  // pointer borrows the caller's vector, so the tree must stay unchanged during the walk.
  struct Level {
    const std::vector<service::FolderNode>* nodes;
    std::size_t next;
  };
  // Each level on the stack stands for one open array, and each level above the bottom one also
  // for the open object of its parent node. Using a vector here keeps a deep tree from using up
  // the call stack.
  std::vector<Level> open;
  out.begin_array();
  open.push_back({&folders, 0});
  while (!open.empty()) {
    Level& level = open.back();
    // A folder without children ends here too: its empty list is pushed, found used up on the next
    // pass and closed as an empty array. An empty root list takes the same way.
    if (level.next == level.nodes->size()) {
      out.end_array();
      open.pop_back();
      // The array just closed was the "children" member of a node, whose object can now end. The
      // root list has no such node, which is why an empty stack closes nothing more.
      if (!open.empty()) out.end_object();
      continue;
    }
    // The index moves on before the children are pushed, so the walk resumes at the next sibling.
    // With A holding B, followed by C, the order is A, B, then C. The node reference points into
    // the tree, so it survives the push_back below, which may invalidate `level`.
    const service::FolderNode& node = (*level.nodes)[level.next++];
    out.begin_object();
    out.member("id", node.id);
    out.member("name", node.name);
    out.key("path");
    out.string_array(node.path);
    out.member("kind", service::folder_kind_text(node.kind));
    out.member("itemCount", node.item_count);
    out.key("children");
    out.begin_array();
    open.push_back({&node.children, 0});
  }
}

void write_parsed_query(text::JsonWriter& out, const service::ParsedQuery& parsed) {
  out.begin_object();
  out.key("text");
  out.string_array(parsed.text);
  out.key("from");
  out.string_array(parsed.from);
  out.key("to");
  out.string_array(parsed.to);
  out.key("subject");
  out.string_array(parsed.subject);
  out.key("folder");
  out.string_array(parsed.folder);
  out.member("after", parsed.after);
  out.member("before", parsed.before);
  out.member("hasAttachment", parsed.has_attachment);
  out.end_object();
}

}  // namespace

// Listing pages and search hits both go through here, so a member added or renamed changes both
// replies.
void write_row_members(text::JsonWriter& out, const service::MessageRow& row) {
  out.member("id", row.id);
  out.member("folderId", row.folder_id);
  out.member("kind", archive::item_kind_text(row.kind));
  out.member("subject", row.subject);
  out.member("from", row.from);
  out.member("date", row.date);
  out.member("hasAttachments", row.has_attachments);
  out.member("sizeBytes", row.size_bytes);
}

void write_index_status(text::JsonWriter& out, const service::IndexStatus& status) {
  out.begin_object();
  out.member("state", service::index_state_text(status.state));
  out.member("indexed", status.indexed);
  out.member("total", status.total);
  out.member("attachments", status.attachments);
  out.member("elapsedMs", status.elapsed_ms);
  out.member("error", status.error);
  out.end_object();
}

std::string write_opened_archive(const service::OpenedArchive& opened) {
  text::JsonWriter out;
  out.begin_object();
  out.key("archive");
  write_summary(out, opened.archive);
  out.key("folders");
  write_folders(out, opened.folders);
  out.member("initialFolderId", opened.initial_folder_id);
  out.end_object();
  return std::move(out).take();
}

// The total and offset are taken from the page as given and are not worked out from the rows
// written.
std::string write_message_page(const service::MessagePage& page) {
  text::JsonWriter out;
  out.begin_object();
  out.member("folderId", page.folder_id);
  out.member("total", page.total);
  out.member("offset", page.offset);
  out.key("rows");
  out.begin_array();
  for (const service::MessageRow& row : page.rows) {
    out.begin_object();
    write_row_members(out, row);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return std::move(out).take();
}

std::string write_search_result(const service::SearchResult& result) {
  text::JsonWriter out;
  out.begin_object();
  out.member("query", result.query);
  out.key("parsed");
  write_parsed_query(out, result.parsed);
  out.key("rows");
  out.begin_array();
  for (const service::SearchHit& hit : result.rows) {
    out.begin_object();
    // The row's members go directly into the hit's object, so "folderPath" sits beside them and
    // not around them.
    write_row_members(out, hit.row);
    out.key("folderPath");
    out.string_array(hit.folder_path);
    out.end_object();
  }
  out.end_array();
  out.member("total", result.total);
  out.member("tookMs", result.took_ms);
  out.key("index");
  write_index_status(out, result.index);
  out.end_object();
  return std::move(out).take();
}

// The same object as the "index" member of a search result, here as a whole reply.
std::string write_index_status(const service::IndexStatus& status) {
  text::JsonWriter out;
  write_index_status(out, status);
  return std::move(out).take();
}

}  // namespace shell
