// archive_shapes.cpp - the opened archive with its folder tree, a listing page, a search result
// and the index status.
#include "shell/bridge/archive_shapes.hpp"

#include <vector>

#include "archive/source/item_kind.hpp"
#include "service/folders/folder_info.hpp"
#include "shape_parts.hpp"

namespace shell {
namespace {

void write_summary(JsonWriter& out, const service::ArchiveSummary& summary) {
  out.begin_object();
  out.key("path");
  out.string(summary.path);
  out.key("fileName");
  out.string(summary.file_name);
  out.key("sizeBytes");
  out.unsigned_number(summary.size_bytes);
  out.key("formatLabel");
  out.string(summary.format_label);
  out.key("supportLevel");
  out.string(service::support_level_text(summary.support_level));
  out.key("folderCount");
  out.unsigned_number(summary.folder_count);
  out.key("itemCount");
  out.unsigned_number(summary.item_count);
  out.key("hiddenItemCount");
  out.unsigned_number(summary.hidden_item_count);
  out.key("warnings");
  out.string_array(summary.warnings);
  out.key("openedInMs");
  out.unsigned_number(summary.opened_in_ms);
  out.end_object();
}

// Depth first with a stack of open child lists: a node's object stays open until its children
// array has been written, so the nesting of the text follows the tree.
void write_folders(JsonWriter& out, const std::vector<service::FolderNode>& folders) {
  struct Level {
    const std::vector<service::FolderNode>* nodes;
    std::size_t next;
  };
  std::vector<Level> open;
  out.begin_array();
  open.push_back({&folders, 0});
  while (!open.empty()) {
    Level& level = open.back();
    if (level.next == level.nodes->size()) {
      out.end_array();
      open.pop_back();
      if (!open.empty()) out.end_object();
      continue;
    }
    const service::FolderNode& node = (*level.nodes)[level.next++];
    out.begin_object();
    out.key("id");
    out.string(node.id);
    out.key("name");
    out.string(node.name);
    out.key("path");
    out.string_array(node.path);
    out.key("kind");
    out.string(service::folder_kind_text(node.kind));
    out.key("itemCount");
    out.unsigned_number(node.item_count);
    out.key("children");
    out.begin_array();
    open.push_back({&node.children, 0});
  }
}

void write_parsed_query(JsonWriter& out, const service::ParsedQuery& parsed) {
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
  out.key("after");
  out.optional_string(parsed.after);
  out.key("before");
  out.optional_string(parsed.before);
  out.key("hasAttachment");
  out.optional_boolean(parsed.has_attachment);
  out.end_object();
}

}  // namespace

void write_row_members(JsonWriter& out, const service::MessageRow& row) {
  out.key("id");
  out.string(row.id);
  out.key("folderId");
  out.string(row.folder_id);
  out.key("kind");
  out.string(archive::item_kind_text(row.kind));
  out.key("subject");
  out.string(row.subject);
  out.key("from");
  out.string(row.from);
  out.key("date");
  out.optional_string(row.date);
  out.key("hasAttachments");
  out.boolean(row.has_attachments);
  out.key("sizeBytes");
  out.optional_unsigned(row.size_bytes);
}

void write_index_status(JsonWriter& out, const service::IndexStatus& status) {
  out.begin_object();
  out.key("state");
  out.string(service::index_state_text(status.state));
  out.key("indexed");
  out.unsigned_number(status.indexed);
  out.key("total");
  out.unsigned_number(status.total);
  out.key("attachments");
  out.unsigned_number(status.attachments);
  out.key("elapsedMs");
  out.unsigned_number(status.elapsed_ms);
  out.key("error");
  out.optional_string(status.error);
  out.end_object();
}

std::string write_opened_archive(const service::OpenedArchive& opened) {
  JsonWriter out;
  out.begin_object();
  out.key("archive");
  write_summary(out, opened.archive);
  out.key("folders");
  write_folders(out, opened.folders);
  out.key("initialFolderId");
  out.optional_string(opened.initial_folder_id);
  out.end_object();
  return std::move(out).take();
}

std::string write_message_page(const service::MessagePage& page) {
  JsonWriter out;
  out.begin_object();
  out.key("folderId");
  out.string(page.folder_id);
  out.key("total");
  out.unsigned_number(page.total);
  out.key("offset");
  out.unsigned_number(page.offset);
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
  JsonWriter out;
  out.begin_object();
  out.key("query");
  out.string(result.query);
  out.key("parsed");
  write_parsed_query(out, result.parsed);
  out.key("rows");
  out.begin_array();
  for (const service::SearchHit& hit : result.rows) {
    out.begin_object();
    write_row_members(out, hit.row);
    out.key("folderPath");
    out.string_array(hit.folder_path);
    out.end_object();
  }
  out.end_array();
  out.key("total");
  out.unsigned_number(result.total);
  out.key("tookMs");
  out.unsigned_number(result.took_ms);
  out.key("index");
  write_index_status(out, result.index);
  out.end_object();
  return std::move(out).take();
}

std::string write_index_status(const service::IndexStatus& status) {
  JsonWriter out;
  write_index_status(out, status);
  return std::move(out).take();
}

}  // namespace shell
