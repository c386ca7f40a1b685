// e2e_archive.cpp - writes the archives the window's end-to-end tests open: a large synthetic
// one for paging through a long list (its items read one by one, or listed in the folder's
// contents table as a mail client writes it), or one item per HTML body read from a file.
//
//   e2e_archive synthetic OUT.pst COUNT   COUNT plain-text items in one folder "Folder 0"
//   e2e_archive listed OUT.pst COUNT      COUNT items in one folder "Inbox" with table rows
//   e2e_archive html OUT.pst RECORDS      one item per record "subject\0html\0" in one inbox
#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/listed_archive.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"
#include "pst_writer/synthetic_archive.hpp"

namespace {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;

/// Bounds that keep a mistaken call from filling the disk.
constexpr std::uint32_t kMaxSyntheticItems = 200'000;
constexpr std::size_t kMaxHtmlInput = std::size_t{64} * 1024 * 1024;

constexpr std::uint32_t kTop = pw::make_nid(0x02, 0x401);
constexpr std::uint32_t kInbox = pw::make_nid(0x02, 0x402);

int usage() {
  std::fputs("usage: e2e_archive synthetic|listed OUT.pst COUNT | e2e_archive html OUT.pst RECORDS\n", stderr);
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "e2e_archive: %s\n", message.c_str());
  return 1;
}

/// The item count of the command line, or 0 when it is not a number from 1 to the bound.
std::uint32_t item_count(std::string_view count_text) {
  std::uint32_t count = 0;
  for (const char digit : count_text) {
    if (digit < '0' || digit > '9' || count > kMaxSyntheticItems) return 0;
    count = count * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return count <= kMaxSyntheticItems ? count : 0;
}

int write_synthetic(const char* path, std::string_view count_text) {
  const std::uint32_t count = item_count(count_text);
  if (count == 0) return usage();
  const auto written = pw::write_synthetic_archive(
      path, {.folder_count = 1, .item_count = count, .body_size = 256, .attachment_every = 0});
  if (!written) return fail(written.error());
  std::printf("%llu\n", static_cast<unsigned long long>(written->items));
  return 0;
}

int write_listed(const char* path, std::string_view count_text) {
  const std::uint32_t count = item_count(count_text);
  if (count == 0) return usage();
  const auto written = pw::build_listed_archive(count).write_to(path);
  if (!written) return fail(written.error());
  std::printf("%u\n", count);
  return 0;
}

constexpr std::size_t kAttachmentSize = 3000;

std::expected<std::string, std::string> read_records(const char* path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return std::unexpected(std::string("cannot open ") + path);
  std::string input;
  char chunk[65536];
  for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    if (input.size() + got > kMaxHtmlInput) return std::unexpected(std::string("the records are too large"));
    input.append(chunk, got);
  }
  return input;
}

int write_html(const char* path, const char* records) {
  const auto input = read_records(records);
  if (!input) return fail(input.error());
  pw::ArchiveBuilder builder;
  pm::write_store_skeleton(builder, kTop, "Top of Personal Folders");
  pm::MessageDraft holder{.message_class = "IPM.Note", .subject = "With an attachment"};
  holder.html = pm::HtmlDraft{.text = "<p>See the attached notes.</p>"};
  pw::Bytes notes(kAttachmentSize);
  for (std::size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<std::uint8_t>(i * 7 % 251);
  holder.attachments.push_back(pm::AttachmentDraft::file("notes.bin", std::move(notes)));
  pm::write_message(builder, {.nid = pw::make_nid(0x04, 0x1001), .nid_parent = kInbox}, holder);
  std::uint32_t items = 1;
  std::string_view rest(*input);
  while (!rest.empty()) {
    const std::size_t subject_end = rest.find('\0');
    const std::size_t html_end = subject_end == std::string_view::npos ? subject_end : rest.find('\0', subject_end + 1);
    if (html_end == std::string_view::npos) return fail("a record does not end in NUL");
    pm::MessageDraft mail{.message_class = "IPM.Note", .subject = std::string(rest.substr(0, subject_end))};
    mail.sender = {.name = "Payload", .address_type = "SMTP", .email = "payload@example.com"};
    mail.html = pm::HtmlDraft{.text = std::string(rest.substr(subject_end + 1, html_end - subject_end - 1))};
    pm::write_message(builder, {.nid = pw::make_nid(0x04, 0x1001 + items), .nid_parent = kInbox}, mail);
    ++items;
    rest.remove_prefix(html_end + 1);
  }
  pm::write_folder(builder, {.nid = kInbox,
                             .parent = kTop,
                             .display_name = "Inbox",
                             .container_class = "IPF.Note",
                             .content_count = static_cast<std::int32_t>(items)});
  const auto written = builder.build().write_to(path);
  if (!written) return fail(written.error());
  std::printf("%u\n", items);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "synthetic") return write_synthetic(argv[2], argv[3]);
  if (argc == 4 && std::string_view(argv[1]) == "listed") return write_listed(argv[2], argv[3]);
  if (argc == 4 && std::string_view(argv[1]) == "html") return write_html(argv[2], argv[3]);
  return usage();
}
