// save_shapes_test.cpp - the replies of the two single saves, byte for byte.
#include "shell/bridge/save_shapes.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "independent_json.hpp"

namespace shell {
namespace {

// Compares the JSON text written for a saved attachment and a saved message with exact expected
// strings, so member order, escaping and number spelling are all fixed. Each test fills one struct
// in place and hands it straight to its writer.
class SaveShapes : public testing::ReadBackTest {};

TEST_F(SaveShapes, SavedAttachment) {
  // The largest 64-bit count must come out digit for digit; a detour through a double would round
  // it up to 18446744073709551616.
  expect_text(write_saved_attachment({.path = "/home/me/Downloads/report \"final\".pdf",
                                      .bytes = std::numeric_limits<std::uint64_t>::max(),
                                      .sha256 = std::string(64, 'e')}),
              R"({"path":"/home/me/Downloads/report \"final\".pdf","bytes":18446744073709551615,)"
              R"("sha256":")" +
                  std::string(64, 'e') + R"("})");
}

// Fields left unset are still written: a "Complete" status, five zero counts and an empty notes
// array.
TEST_F(SaveShapes, SavedEmlWithoutAttachments) {
  expect_text(write_saved_eml({.path = "/tmp/a.eml", .bytes = 120}),
              R"({"path":"/tmp/a.eml","bytes":120,"status":"Complete",)"
              R"("attachments":{"exact":0,"converted":0,"preservedRaw":0,"unsupported":0,"failed":0},"notes":[]})");
}

TEST_F(SaveShapes, SavedEmlWithNotes) {
  // Five different counts make a swapped pair visible, and the tab in the second note must be
  // written as a backslash and a "t".
  expect_text(
      write_saved_eml({.path = "/tmp/b.eml",
                       .bytes = 4,
                       .status = archive::ExportStatus::Incomplete,
                       .attachments = {.exact = 1, .converted = 2, .preserved_raw = 3, .unsupported = 4, .failed = 5},
                       .notes = {"Attachment (no name): unreadable", "tab\tnote"}}),
      R"({"path":"/tmp/b.eml","bytes":4,"status":"Incomplete",)"
      R"("attachments":{"exact":1,"converted":2,"preservedRaw":3,"unsupported":4,"failed":5},)"
      R"("notes":["Attachment (no name): unreadable","tab\tnote"]})");
}

}  // namespace
}  // namespace shell
