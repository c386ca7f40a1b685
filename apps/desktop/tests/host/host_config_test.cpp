// host_config_test.cpp - the fixed configuration, the command line, the page's allow-list and
// the window icon.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "shell/host/app_context.hpp"
#include "shell/host/launch_options.hpp"
#include "shell/host/page_permissions.hpp"
#include "shell/host/window_icon.hpp"

namespace shell {
namespace {

TEST(AppContext, BuiltOnItsThreadWithTheFixedValues) {
  const auto context = build_context_on_thread(embedded_assets());
  ASSERT_TRUE(context);
  EXPECT_EQ(context->product_name, "Quillmere");
  EXPECT_EQ(context->version.to_string(), "1.0.0");
  EXPECT_EQ(context->identifier, "app.quillmere.viewer");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.title, "Quillmere");
  EXPECT_EQ(std::pair(context->window.width, context->window.height), std::pair(1320, 840));
  EXPECT_EQ(std::pair(context->window.min_width, context->window.min_height), std::pair(900, 560));
  EXPECT_TRUE(context->window.private_browsing);
  EXPECT_TRUE(context->window.file_drops);
  EXPECT_FALSE(context->window.keyboard_zoom);
  EXPECT_TRUE(context->freeze_prototype);
  // 32 by 32 pixels of 4 bytes each.
  EXPECT_EQ(context->window_icon.size(), 4096U);
  // find gives a null pointer for a name that is not among the assets.
  EXPECT_NE(context->assets.find("/index.html"), nullptr);
}

TEST(AppContext, VersionsParseStrictly) {
  const auto good = parse_semantic_version("12.0.345");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->to_string(), "12.0.345");
  // Exactly three numbers are accepted: too few or too many parts, an empty part, a leading zero
  // or a pre-release suffix each refuse the text.
  for (const std::string_view bad : {"", "1", "1.0", "1.0.", "01.0.0", "1.0.0-rc1", "1..0", "a.b.c", "1.0.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

TEST(LaunchOptions, AFileAndTheAutomationSwitch) {
  // The switch comes before the file, so the file is recognised by its form and not by being the
  // first word.
  const std::array<std::string_view, 2> both{"--automation", "/tmp/a.pst"};
  const auto options = parse_launch_options(both);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->automation);
  EXPECT_EQ(options->file, "/tmp/a.pst");

  const auto none = parse_launch_options({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->automation);
  EXPECT_FALSE(none->file);

  // After "--" a word is a file even when it looks like a switch, which is how a name beginning
  // with a dash can be opened.
  const std::array<std::string_view, 2> dashed{"--", "--automation"};
  ASSERT_TRUE(parse_launch_options(dashed));
  EXPECT_EQ(parse_launch_options(dashed)->file, "--automation");
}

TEST(LaunchOptions, ScriptedDialogAnswersOnlyUnderAutomation) {
  // Stands in for getenv, so the test leaves the real environment alone. Like getenv it tells an
  // unset variable (null) from an empty one, and the folder path uses the empty form.
  const auto variable = [](const char* name) -> const char* {
    const std::string_view wanted(name);
    if (wanted == "QUILLMERE_E2E_SAVE_PATH") return "/tmp/out/saved.eml";
    if (wanted == "QUILLMERE_E2E_FOLDER_PATH") return "";
    if (wanted == "QUILLMERE_E2E_ARCHIVE_PATH") return "/tmp/in/a.pst";
    if (wanted == "QUILLMERE_E2E_SLOW_OPEN") return "/tmp/in/big.pst";
    return nullptr;
  };
  LaunchOptions driven{.automation = true};
  read_scripted_answers(driven, variable);
  EXPECT_EQ(driven.scripted_save_path, std::filesystem::path("/tmp/out/saved.eml"));
  EXPECT_EQ(driven.scripted_archive_path, std::filesystem::path("/tmp/in/a.pst"));
  EXPECT_FALSE(driven.scripted_folder_path) << "an empty value is no answer";
  EXPECT_EQ(driven.slow_open_path, "/tmp/in/big.pst");

  // The same variables without automation: every answer stays unset, so the environment cannot
  // steer an ordinary start.
  LaunchOptions plain;
  read_scripted_answers(plain, variable);
  EXPECT_FALSE(plain.scripted_save_path);
  EXPECT_FALSE(plain.scripted_archive_path);
  EXPECT_FALSE(plain.scripted_folder_path);
  EXPECT_FALSE(plain.slow_open_path);
}

TEST(LaunchOptions, ViewDelayIsDecimalMillisecondsUpToAMinuteUnderAutomationOnly) {
  struct Case {
    const char* value;
    std::int64_t ms;
  };
  // A value that is not wholly digits counts as 0, so "12x" does not become 12 and "-5" does not
  // become negative. The long row of nines is beyond 64 bits and must end at the limit of 60'000
  // ms instead of wrapping or falling back to 0.
  const std::array<Case, 6> cases{
      {{nullptr, 0}, {"", 0}, {"1500", 1500}, {"-5", 0}, {"12x", 0}, {"99999999999999999999999", 60'000}}};
  for (const Case& c : cases) {
    const auto variable = [&](const char* name) -> const char* {
      return std::string_view(name) == "QUILLMERE_E2E_VIEW_DELAY_MS" ? c.value : nullptr;
    };
    LaunchOptions driven{.automation = true};
    read_scripted_answers(driven, variable);
    // Streaming a null character pointer is not allowed, so the unset case prints a word of its
    // own.
    EXPECT_EQ(driven.scripted_view_delay.count(), c.ms) << (c.value ? c.value : "(unset)");
    LaunchOptions plain;
    read_scripted_answers(plain, variable);
    EXPECT_EQ(plain.scripted_view_delay.count(), 0);
  }
}

TEST(LaunchOptions, RefusalsSayWhy) {
  struct Case {
    std::vector<std::string_view> words;
    std::string_view says;
  };
  // One case for each refusal: a word with a dash that is no known option, a second file, and a
  // byte that cannot occur in UTF-8.
  const std::array<Case, 3> cases{{
      {{"--zoom"}, "unknown option --zoom"},
      {{"a.pst", "b.pst"}, "only one file"},
      {{"/tmp/\xff.pst"}, "is not UTF-8 text"},
  }};
  for (const Case& c : cases) {
    const auto refused = parse_launch_options(c.words);
    // Stops the test here on a success, since error() may only be read from a refusal.
    ASSERT_FALSE(refused);
    // Looks for a fragment only, so the wording around it may change.
    EXPECT_NE(refused.error().find(c.says), std::string::npos) << refused.error();
  }
}

TEST(PagePermissions, SaveDialogAndEventsOnlyAmongTheFacilities) {
  struct Case {
    std::string_view name;
    PageCallAccess access;
  };
  // A name without the "plugin:" prefix counts as the application's own even when no such command
  // exists, so Application does not promise that the command will be found. Among the plugin names
  // only the three listed first pass, and the match is case-sensitive: "SAVE" is refused.
  const std::array<Case, 10> cases{{
      {"open_archive", PageCallAccess::Application},
      {"no_such_command", PageCallAccess::Application},
      {"plugin:dialog|save", PageCallAccess::SaveDialog},
      {"plugin:event|listen", PageCallAccess::EventListen},
      {"plugin:event|unlisten", PageCallAccess::EventUnlisten},
      {"plugin:dialog|open", PageCallAccess::Refused},
      {"plugin:dialog|message", PageCallAccess::Refused},
      {"plugin:opener|open_url", PageCallAccess::Refused},
      {"plugin:window|set_title", PageCallAccess::Refused},
      {"plugin:dialog|SAVE", PageCallAccess::Refused},
  }};
  for (const Case& c : cases) EXPECT_EQ(page_call_access(c.name), c.access) << c.name;
  EXPECT_EQ(not_allowed_text("plugin:dialog|open"), "Command plugin:dialog|open not allowed by ACL");
  EXPECT_EQ(not_found_text("nope"), "command nope not found");
}

TEST(WindowIcon, BlueRoundedSquareWithTransparentCorners) {
  // Pixels lie row by row, 32 to a row, 4 bytes each in the order red, green, blue, alpha. Pixel
  // (2, 16) therefore starts at byte (16 * 32 + 2) * 4 = 2056.
  const auto pixel = [](int x, int y) {
    const auto at = static_cast<std::size_t>((y * 32 + x) * 4);
    return std::array<std::uint8_t, 4>{kWindowIconPixels[at], kWindowIconPixels[at + 1], kWindowIconPixels[at + 2],
                                       kWindowIconPixels[at + 3]};
  };
  // Only alpha is checked, because the colour of a fully transparent pixel does not show.
  for (const auto& [x, y] : {std::pair(0, 0), std::pair(31, 0), std::pair(0, 31), std::pair(31, 31)}) {
    EXPECT_EQ(pixel(x, y)[3], 0);
  }
  // One sample near the left edge is the opaque blue ground; the next, further in, is opaque
  // white.
  EXPECT_EQ(pixel(2, 16), (std::array<std::uint8_t, 4>{0x23, 0x5F, 0xE7, 0xFF}));
  EXPECT_EQ(pixel(10, 20), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace shell
