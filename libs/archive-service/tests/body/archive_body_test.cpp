// archive_body_test.cpp - bodies of items read from archives: one written by the test PST writer
// with an inline image in its own data node, and every item of the real samples.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "archive/source/archive_source.hpp"
#include "archive/source/body_selection.hpp"
#include "body/render_message_body.hpp"
#include "fixtures.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"
#include "pst_writer/temp_file.hpp"
#include "text/utf8.hpp"

namespace {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;

// Checks body rendering on records that were read from an archive file rather than built in
// memory. The first test writes a small archive with one mail, reopens it and expects the attached
// picture inside the HTML. The second renders each readable item of the sample files it finds and
// checks what must hold for any message. In both, streamer_of lets the renderer fetch attachment
// bytes from the source the record came from.
constexpr std::uint32_t kTop = pw::make_nid(0x02, 0x401);
constexpr std::uint32_t kInbox = pw::make_nid(0x02, 0x402);
constexpr std::uint32_t kItem = pw::make_nid(0x04, 0x1001);

// The callable holds `source` by reference, so the source must outlive the render call; a
// streaming error goes back to the renderer unchanged.
service::AttachmentStreamer streamer_of(archive::ArchiveSource& source) {
  return [&source](const archive::AttachmentData& data, const archive::AttachmentSink& sink) {
    return source.stream_attachment(data, sink);
  };
}

TEST(ArchiveBody, EmbedsAnImageStreamedFromItsDataNode) {
  pw::ArchiveBuilder builder;
  pm::write_store_skeleton(builder, kTop, "Top");
  // The count of 1 matches the single message written into this folder below.
  pm::write_folder(builder, {.nid = kInbox, .parent = kTop, .display_name = "Inbox", .content_count = 1});
  pm::MessageDraft mail{.message_class = "IPM.Note", .subject = "Picture"};
  // The reference is written "Logo@X" and the attachment's id "<logo@x>", so the picture is found
  // only if case and the id's angle brackets are ignored. The script element is there to be
  // removed.
  mail.html = pm::HtmlDraft{.text = "<p>See <img src=\"cid:Logo@X\"><script>alert(1)</script></p>"};
  // Only the first eight bytes are overwritten with the PNG signature; the rest is filler, since
  // the type is recognised from the start of the data.
  pw::Bytes png(6000, 0x42);
  const std::string_view magic = "\x89PNG\r\n\x1A\n";
  std::copy(magic.begin(), magic.end(), png.begin());
  // Large enough for a subnode of its own, so the bytes are streamed from the archive.
  pm::AttachmentDraft logo = pm::AttachmentDraft::file("logo.png", png, pw::ltp::Placement::Subnode);
  logo.content_id = "<logo@x>";
  mail.attachments.push_back(logo);
  pm::write_message(builder, {.nid = kItem, .nid_parent = kInbox}, mail);

  auto file = builder.build().write_temp_file();
  ASSERT_TRUE(file.has_value()) << file.error();
  auto source = archive::ArchiveSource::open(file->path());
  ASSERT_TRUE(source.has_value());
  auto record = source->read_item(kItem);
  ASSERT_TRUE(record.has_value());

  const service::RenderedBody rendered = service::render_message_body(*record, streamer_of(*source));
  ASSERT_EQ(rendered.bodies.size(), 1U);
  const service::MessageBody& html = rendered.bodies[0];
  EXPECT_EQ(html.kind, service::BodyKind::Html);
  // The sixteen base64 characters cover twelve bytes: the eight of the signature and four of the
  // 0x42 filler. Only the start is compared because 6000 bytes encode to 8000 characters.
  EXPECT_TRUE(html.content.starts_with("<p>See <img src=\"data:image/png;base64,iVBORw0KGgpCQkJC")) << html.content;
  EXPECT_EQ(html.content.find("script"), std::string::npos);
  EXPECT_TRUE(html.notes.empty());
  EXPECT_EQ(rendered.referenced_content_ids, (std::set<std::string>{"logo@x"}));
}

TEST(ArchiveBody, EveryItemOfTheSamplesRenders) {
  std::size_t samples = 0;
  std::size_t html_bodies = 0;
  for (const char* name : {"sample-large.pst", "sample-bodies.pst"}) {
    const auto path = testing_fixtures::sample_path(name);
    if (!path) continue;
    ++samples;
    auto source = archive::ArchiveSource::open(*path);
    ASSERT_TRUE(source.has_value()) << name;
    for (const std::uint32_t nid : source->item_ids()) {
      auto record = source->read_item(nid);
      // An item that cannot be read does not fail the test, which is about rendering.
      if (!record) continue;
      SCOPED_TRACE(std::string(name) + " item " + std::to_string(nid));
      const archive::BodySelection selection = archive::select_body(record->bodies);
      const service::RenderedBody rendered = service::render_message_body(*record, streamer_of(*source));
      // One body for each part selected: HTML and text together give two, and neither gives none.
      EXPECT_EQ(rendered.bodies.size(), (selection.html ? 1U : 0U) + (selection.text ? 1U : 0U));
      if (selection.html) {
        ASSERT_FALSE(rendered.bodies.empty());
        EXPECT_EQ(rendered.bodies.front().kind, service::BodyKind::Html);
        EXPECT_EQ(rendered.bodies.front().content.find("<script"), std::string::npos);
        ++html_bodies;
      }
      // Must hold whatever character set the item was stored in.
      for (const service::MessageBody& body : rendered.bodies) EXPECT_TRUE(text::utf8::is_valid(body.content));
    }
  }
  // Skips only when neither file was found; one sample is enough to run the checks.
  if (samples == 0) {
    GTEST_SKIP() << "no PST samples in " << testing_fixtures::fixtures_dir()
                 << " (set QUILLMERE_FIXTURES_DIR to the folder of real PST samples)";
  }
  // Without this the HTML checks above could pass by never having run.
  EXPECT_GT(html_bodies, 0U);
}

}  // namespace
