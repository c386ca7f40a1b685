// bulk_test_support.hpp - what the bulk export tests share: archives with items in folders, a
// fingerprint of the archive file to prove it unchanged, and the independent Python readers of
// the run's outputs (csv, json, email, mailbox, hashlib).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/export/export_options.hpp"
#include "test_archive.hpp"

namespace archive::testing {

inline constexpr std::uint32_t kSent = pw::make_nid(0x02, 0x403);

/// The bytes and modification time of a file, to compare before and after a run.
struct Fingerprint {
  std::string bytes;
  std::filesystem::file_time_type modified;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
[[nodiscard]] Fingerprint fingerprint(const std::filesystem::path& path);

/// Runs a checker that prints JSON; fails the test when it exits with an error.
[[nodiscard]] nlohmann::json checker_json(std::string_view script, const std::string& argument);

/// The rows of a CSV file as Python's csv module reads them.
[[nodiscard]] std::vector<std::vector<std::string>> csv_rows(const std::filesystem::path& file);

/// Checks the ledger files and export-report.json of a run folder with the JSON checker.
void expect_ledger_files_consistent(const std::filesystem::path& folder, bool cancelled = false);

/// The report read back by Python's json (through the ledger checker's reader).
[[nodiscard]] nlohmann::json report_json(const std::filesystem::path& folder);

/// A simple mail for tests: class IPM.Note, subject, SMTP sender, one To recipient, a time and
/// a plain body.
[[nodiscard]] pm::MessageDraft simple_mail(std::string subject, std::string body = "Hello there.\r\n");

/// Options that record every progress call and raise the cancel flag once `cancel_after`
/// items have been reported done.
struct ProgressRecorder {
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
  std::vector<ExportProgress> calls;
  [[nodiscard]] ExportOptions options(std::uint64_t cancel_after = kNever);
};

/// The descriptors this process holds open now.
[[nodiscard]] std::size_t open_descriptors();

/// Sets this process's soft limit on open descriptors to `limit`, keeping the hard limit so
/// that it can be raised again; for tests that run in a child process of their own.
void set_descriptor_limit(std::size_t limit);

}  // namespace archive::testing
