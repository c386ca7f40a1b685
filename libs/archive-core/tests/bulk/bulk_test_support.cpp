// bulk_test_support.cpp - fingerprints, checker runs and the standard test mail.
#include "bulk_test_support.hpp"

#include <sys/resource.h>

#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace archive::testing {

std::size_t open_descriptors() {
  std::size_t count = 0;
  // The iterator holds a descriptor of its own while it walks the folder, so the count includes
  // that one; it cancels out when two results of this function are compared.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

void set_descriptor_limit(std::size_t limit) {
  rlimit current{};
  ::getrlimit(RLIMIT_NOFILE, &current);
  current.rlim_cur = limit;
  ::setrlimit(RLIMIT_NOFILE, &current);
}

Fingerprint fingerprint(const std::filesystem::path& path) {
  return Fingerprint{read_file(path), std::filesystem::last_write_time(path)};
}

nlohmann::json checker_json(std::string_view script, const std::string& argument) {
  const CheckerRun run = run_checker(script, {argument});
  EXPECT_EQ(run.exit_code, 0) << script << ": " << run.output;
  // EXPECT_EQ only records the failure and goes on, so return null JSON here rather than parse the
  // checker's error output, which would throw and hide the message above.
  if (run.exit_code != 0) return nlohmann::json();
  return nlohmann::json::parse(run.output);
}

std::vector<std::vector<std::string>> csv_rows(const std::filesystem::path& file) {
  return checker_json("read_csv.py", file.string()).get<std::vector<std::vector<std::string>>>();
}

void expect_ledger_files_consistent(const std::filesystem::path& folder, bool cancelled) {
  std::vector<std::string> arguments{folder.string()};
  if (cancelled) arguments.emplace_back("--cancelled");
  const CheckerRun run = run_checker("check_ledger_files.py", arguments);
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

nlohmann::json report_json(const std::filesystem::path& folder) {
  return nlohmann::json::parse(read_file(folder / "export-report.json"));
}

pm::MessageDraft simple_mail(std::string subject, std::string body) {
  pm::MessageDraft mail{.message_class = "IPM.Note", .subject = std::move(subject)};
  mail.sender = {.name = "Ann Example", .address_type = "SMTP", .email = "ann@example.com", .smtp = "ann@example.com"};
  mail.recipients.push_back({.type = 1, .display_name = "Bob", .smtp = "bob@example.com"});
  // Counted in 100 ns steps from the start of 1601: 13,300,000,000 seconds, which is 2022-06-18
  // 04:26:40 UTC.
  mail.submit_time = 133'000'000'000'000'000ULL;
  mail.body = std::move(body);
  return mail;
}

ExportOptions ProgressRecorder::options(std::uint64_t cancel_after) {
  ExportOptions options;
  // The options share the recorder's flag, so a test may raise it before the run as well as from
  // the callback.
  options.cancel = flag;
  // The callback captures this, so the recorder must stay alive and in place until the run has
  // ended.
  options.progress = [this, cancel_after](const ExportProgress& progress) {
    calls.push_back(progress);
    // The call with done 0 counts too, so a cancel_after of 0 raises the flag before any item is
    // exported.
    if (progress.done >= cancel_after) flag->store(true);
  };
  return options;
}

}  // namespace archive::testing
