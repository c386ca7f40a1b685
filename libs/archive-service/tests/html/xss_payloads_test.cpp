// xss_payloads_test.cpp - every payload of the shared hostile HTML collection, sanitised and read
// back by an independent parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "html/sanitize_email_html.hpp"
#include "html_checker.hpp"

namespace {

std::filesystem::path payload_file() {
  return std::filesystem::path(QUILLMERE_FIXTURES_DIR).parent_path() / "xss" / "payloads.json";
}

TEST(XssPayloads, NothingThatRunsSurvives) {
  const std::filesystem::path path = payload_file();
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << "hostile HTML payloads not found at " << path;
  const nlohmann::json payloads = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(payloads.is_array()) << path;
  ASSERT_FALSE(payloads.empty());
  const auto images = std::make_shared<const service::InlineImageMap>();
  html_test::Outputs outputs;
  html_test::Outputs twice;
  for (const nlohmann::json& entry : payloads) {
    const std::string title = entry.value("title", "");
    const std::string payload = entry.value("payload", "");
    const service::SanitizedHtml shown = service::sanitize_email_html(payload, images);
    outputs.emplace_back(title, shown.html);
    // What the sanitiser writes is itself no way in.
    twice.emplace_back(title + " (again)", service::sanitize_email_html(shown.html, images).html);
  }
  html_test::expect_nothing_runs(outputs);
  html_test::expect_nothing_runs(twice);
}

}  // namespace
