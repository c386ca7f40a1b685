// save_shapes.cpp - a saved attachment and a saved EML file.
#include "shell/bridge/save_shapes.hpp"

#include "shape_parts.hpp"

namespace shell {
namespace {

// Both replies open with the file written and its size.
void write_file_written(text::JsonWriter& out, std::string_view path, std::uint64_t bytes) {
  out.member("path", path);
  out.member("bytes", bytes);
}

}  // namespace

std::string write_saved_attachment(const service::SavedAttachment& saved) {
  text::JsonWriter out;
  out.begin_object();
  write_file_written(out, saved.path, saved.bytes);
  out.member("sha256", saved.sha256);
  out.end_object();
  return std::move(out).take();
}

std::string write_saved_eml(const service::SavedEml& saved) {
  text::JsonWriter out;
  out.begin_object();
  write_file_written(out, saved.path, saved.bytes);
  out.member("status", archive::to_string(saved.status));
  out.key("attachments");
  write_attachment_counts(out, saved.attachments);
  out.key("notes");
  out.string_array(saved.notes);
  out.end_object();
  return std::move(out).take();
}

}  // namespace shell
