// special_target_test.cpp - a save whose chosen name already holds something other than a
// regular file (a link, a device, a FIFO, a socket, a folder): refused as a destination before
// anything is opened, and whatever is there stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "save_fixture.hpp"
#include "special_files.hpp"

namespace save_test {
namespace {

using archive::testing::object_at;
using archive::testing::read_file;
using archive::testing::write_text_file;
using service::ApiErrorCode;

using SpecialTarget = SaveFixture;

// Runs both kinds of save, attachment and EML, against a name that is already occupied by
// something other than a regular file. Each round plants the object, records its state, attempts
// the save, then compares the error, the object, the victim file and the folder listings before
// clearing the name for the next round. A last save to the freed name shows that the refusals came
// from what was planted there.
constexpr const char* kNotAFile =
    "Something that is not a file (a device, a link or a pipe) already has this name. Choose a different file name.";
constexpr const char* kFolder = "A folder with this name already exists. Choose a different file name.";

TEST_F(SpecialTarget, IsRefusedUntouchedByEitherSave) {
  const struct {
    const char* what;
    std::string_view message;
    // Puts the object at target, or returns the reason when the system does not allow it. The
    // victim is the file or, through its parent, the folder that the link cases point to.
    std::expected<void, std::string> (*plant)(const fs::path& target, const fs::path& victim);
  } cases[] = {
      {"a link to a file", kNotAFile,
       [](const fs::path& target, const fs::path& victim) -> std::expected<void, std::string> {
         fs::create_symlink(victim, target);
         return {};
       }},
      {"a link to nothing", kNotAFile,
       [](const fs::path& target, const fs::path& victim) -> std::expected<void, std::string> {
         // The link's goal does not exist, so a check that followed the link would take the name
         // for a free one.
         fs::create_symlink(victim.parent_path() / "missing", target);
         return {};
       }},
      {"a device", kNotAFile,
       [](const fs::path& target, const fs::path&) { return archive::testing::make_null_device(target); }},
      {"a FIFO", kNotAFile,
       [](const fs::path& target, const fs::path&) { return archive::testing::make_fifo(target); }},
      {"a socket", kNotAFile,
       [](const fs::path& target, const fs::path&) { return archive::testing::make_socket_file(target); }},
      {"a folder", kFolder,
       [](const fs::path& target, const fs::path&) -> std::expected<void, std::string> {
         fs::create_directory(target);
         return {};
       }},
      {"a link to a folder", kFolder,
       [](const fs::path& target, const fs::path& victim) -> std::expected<void, std::string> {
         // Expects the folder message, not the one for links: a link to a folder is reported as
         // the folder it leads to.
         fs::create_directory_symlink(victim.parent_path(), target);
         return {};
       }},
  };
  const fs::path elsewhere = out("elsewhere");
  fs::create_directory(elsewhere);
  const fs::path victim = elsewhere / "victim.txt";
  write_text_file(victim, "keep me");
  const fs::path target = out("chosen");
  for (const auto& c : cases) {
    for (const bool eml : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (eml ? ", EML save" : ", attachment save"));
      if (auto planted = c.plant(target, victim); !planted) {
        std::printf("[ SKIPPED  ] %s: %s\n", c.what, planted.error().c_str());
        // Leaves the inner loop, so both saves are passed over for this kind while later kinds
        // still run. GTEST_SKIP would return from the whole test body.
        break;
      }
      const auto before = object_at(target);
      // Folds the two saves' different result types into one optional error; an empty optional
      // means the save went through, which fails the assertion below.
      const auto refusal = [&]() -> std::optional<service::ApiError> {
        if (eml) {
          auto saved = svc().export_message_eml(report_id(), {}, target.string());
          if (!saved) return std::move(saved.error());
        } else {
          auto saved = svc().save_attachment(report_id(), {}, kReport, target.string());
          if (!saved) return std::move(saved.error());
        }
        return std::nullopt;
      }();
      ASSERT_TRUE(refusal.has_value());
      const service::ApiError& error = *refusal;
      EXPECT_EQ(error.code, ApiErrorCode::DESTINATION_INVALID);
      EXPECT_EQ(error.title, "Choose a different location");
      EXPECT_EQ(error.message, c.message);
      EXPECT_EQ(object_at(target), before) << "never renamed over";
      EXPECT_EQ(read_file(victim), "keep me");
      EXPECT_EQ(names_in(out_folder()), (std::vector<std::string>{"chosen", "elsewhere"})) << "no partial file";
      // A save that followed a link could have left a partial file beside the victim, so that
      // folder is listed too.
      EXPECT_EQ(names_in(elsewhere), std::vector<std::string>{"victim.txt"});
      // Removes a link itself and not what it points to, so the victim survives. The name must be
      // free again before the next plant.
      fs::remove(target);
    }
  }
  ASSERT_TRUE(svc().save_attachment(report_id(), {}, kReport, target.string()).has_value()) << "a free name works";
  EXPECT_EQ(read_file(target), as_text(counting_bytes(kReportSize)));
}

}  // namespace
}  // namespace save_test
