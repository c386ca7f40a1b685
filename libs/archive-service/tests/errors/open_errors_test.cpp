// open_errors_test.cpp - display names of paths, and every user error of a failed open, from
// the failure values themselves and from files on disk opened as archives.
#include "service/errors/open_errors.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "scratch_folder.hpp"

namespace service {
namespace {

using archive::PstOpenError;

// Slashes and a "." at the end are skipped, so "mail/." shows as "mail". Where no real name
// remains, as with "/", ".." or a path ending in "..", the whole path is shown. Each byte that is
// not UTF-8 becomes one U+FFFD, in the whole-path case as well, so the result is valid text to
// display.
TEST(DisplayName, LastComponentOrTheWholePath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/user/mail/a.pst", "a.pst"},
      {"a.pst", "a.pst"},
      {"relative/dir/archive 2024.pst", "archive 2024.pst"},
      {"/", "/"},
      {"//", "//"},
      {"/home/user/..", "/home/user/.."},
      {"..", ".."},
      {"mail/", "mail"},
      {"mail/.", "mail"},
      {".", "."},
      {"", ""},
      {"/mail/\xFF\xFE.pst", "\xEF\xBF\xBD\xEF\xBF\xBD.pst"},
      {"/\xC3", "\xEF\xBF\xBD"},
      {"/mail/Bo\xC3\xAEte.pst", "Bo\xC3\xAEte.pst"},
      {"/\xFF/..", "/\xEF\xBF\xBD/.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(display_name(c.path), c.expected);
  }
}

// The hints and the ANSI message are spelled out in full here, so a change of wording in the
// service fails these tests until it is made here too.
constexpr const char* kIoHint =
    "Check that the file is not locked by another program (for example Outlook) and that you have permission to "
    "read it.";
constexpr const char* kNotPstHint = "Make sure you picked the .pst file exported from Outlook.";
constexpr const char* kTruncatedHint =
    "If the file was copied or downloaded, copy it again and make sure the copy finished.";
constexpr const char* kAnsiHint =
    "Open the file in a current version of Outlook, export it to a new PST file, and open that file here.";
constexpr const char* kVersionHint =
    "The file may be damaged, or it may have been created by software this app does not support.";
// Names no file, unlike the other messages, so the same text is expected for each ANSI file
// whatever it is called.
constexpr const char* kAnsiMessage =
    "This is an Outlook 97\u20132002 ANSI PST file, which Quillmere does not support. Quillmere supports Unicode PST "
    "files, the format "
    "Outlook 2003 and later create.";

// The rows use made-up reader texts to show where that text goes. "the reader's words" and the
// version text must end up in the message, while "anything" in the ANSI row must not. In the first
// row the message takes the short description held in the Io value, not the longer text beside it,
// which would say twice that the file could not be read.
TEST(MapOpenError, EveryVariantGivesItsRow) {
  struct Case {
    const char* what;
    PstOpenError error;
    const char* name;
    ApiError expected;
  };
  const Case cases[] = {
      {"io",
       {PstOpenError::Io{"Permission denied"}, "could not read the file: Permission denied"},
       "c.pst",
       {ApiErrorCode::IO, "The file could not be read", "\u201Cc.pst\u201D could not be read: Permission denied",
        kIoHint}},
      {"not a pst",
       {PstOpenError::NotPst{}, "This is not a PST or OST file (no !BDN signature)."},
       "notes.txt",
       {ApiErrorCode::NOT_A_PST, "Not an Outlook data file",
        "\u201Cnotes.txt\u201D is not a PST file. This app opens Outlook data files (.pst).", kNotPstHint}},
      {"too short",
       {PstOpenError::TooShort{300}, "the reader's words"},
       "a.pst",
       {ApiErrorCode::HEADER_TRUNCATED, "The file is incomplete",
        "\u201Ca.pst\u201D looks like a PST file but is cut short: the reader's words", kTruncatedHint}},
      {"ansi, whatever the name",
       {PstOpenError::Ansi{14}, "anything"},
       "old.pst",
       {ApiErrorCode::ANSI_UNSUPPORTED, "Older Outlook file format", kAnsiMessage, kAnsiHint}},
      {"unknown version",
       {PstOpenError::UnknownVersion{24}, "Unrecognised PST/OST format version 24."},
       "b.pst",
       {ApiErrorCode::UNKNOWN_VERSION, "Unrecognised PST version",
        "\u201Cb.pst\u201D has a PST signature, but its format version is not one this app knows: Unrecognised "
        "PST/OST format version 24.",
        kVersionHint}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ApiError error = map_open_error(c.name, c.error);
    // The codes are compared by name so that a failure prints something readable.
    EXPECT_EQ(api_error_code_name(error.code), api_error_code_name(c.expected.code));
    EXPECT_EQ(error.title, c.expected.title);
    EXPECT_EQ(error.message, c.expected.message);
    EXPECT_EQ(error.hint, c.expected.hint);
  }
}

// Just the phrase after the name differs between a folder and a wrong file; code, title and hint
// stay the same. The last check compares two complete errors, so the direct call and the mapping
// of an open failure cannot drift apart.
TEST(NotAPstError, FolderPhraseUsesTheSameTemplate) {
  const ApiError folder = not_a_pst_error("Mail", kFolderPhrase);
  EXPECT_EQ(folder.code, ApiErrorCode::NOT_A_PST);
  EXPECT_EQ(folder.title, "Not an Outlook data file");
  EXPECT_EQ(folder.message, "\u201CMail\u201D is a folder, not a file. This app opens Outlook data files (.pst).");
  EXPECT_EQ(folder.hint, kNotPstHint);
  EXPECT_EQ(not_a_pst_error("x.pst", kNotPstPhrase), map_open_error("x.pst", PstOpenError{PstOpenError::NotPst{}, ""}));
}

/// A fresh folder in the temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-open-errors-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // writable buffer and the path is taken from the string afterwards. If it fails, no folder
    // exists, so it does no harm that the destructor does not run after a throw.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A copy would name the same folder, and the first of the two to be destroyed would remove it
  // under the other.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the program; the failure is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  /// Writes `bytes` as file `name` in the folder; returns its path.
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const auto file = path_ / name;
    // The stream is flushed and closed when it goes out of scope on return, so the caller can read
    // the file and its time at once. An empty vector still creates the file, with no bytes in it.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  // Set once the folder has been created; the destructor removes everything below it.
  std::filesystem::path path_;
};

/// `size` bytes that open with the PST signature, the client "SM" and format version `version`.
std::vector<std::uint8_t> signed_file(std::size_t size, std::uint16_t version) {
  // The size must be at least 12, because the bytes up to index 11 are written without a check.
  // What follows them stays zero.
  std::vector<std::uint8_t> bytes(size, 0);
  const std::uint8_t start[] = {'!', 'B', 'D', 'N', 0, 0, 0, 0, 'S', 'M'};
  std::copy(std::begin(start), std::end(start), bytes.begin());
  // The version is stored low byte first: 23 becomes 17 00 in hexadecimal.
  bytes[10] = static_cast<std::uint8_t>(version & 0xFF);
  bytes[11] = static_cast<std::uint8_t>(version >> 8);
  return bytes;
}

/// The user error of opening `path` as an archive, as the service makes it.
ApiError open_error(const std::filesystem::path& path) {
  auto source = archive::ArchiveSource::open(path);
  // The error may be read just from a failed open, so a file that opens against expectation ends
  // the test with an exception.
  if (source) throw std::runtime_error("the file opened");
  return map_open_error(display_name(path), source.error());
}

// The sizes and versions are paired to show which check comes first. At 300 bytes, version 23 is
// reported as cut short but version 15 as ANSI, so an ANSI version is recognised before the length
// matters. At 600 bytes, version 24 is long enough and fails for its number. An empty file has no
// signature, so it counts as no PST file instead of an incomplete one.
TEST(MapOpenError, FilesOnDisk) {
  // Shared by all rows, whose file names differ, so no row overwrites another's file.
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ApiErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"a.pst", signed_file(300, 23), ApiErrorCode::HEADER_TRUNCATED,
       "\u201Ca.pst\u201D looks like a PST file but is cut short: The file has a PST/OST signature but is only 300 "
       "bytes, too short for a header."},
      {"b.pst", signed_file(600, 24), ApiErrorCode::UNKNOWN_VERSION,
       "\u201Cb.pst\u201D has a PST signature, but its format version is not one this app knows: Unrecognised "
       "PST/OST format version 24."},
      {"old.pst", signed_file(600, 14), ApiErrorCode::ANSI_UNSUPPORTED, kAnsiMessage},
      {"older.pst", signed_file(300, 15), ApiErrorCode::ANSI_UNSUPPORTED, kAnsiMessage},
      {"notes.txt", std::vector<std::uint8_t>(600, 'x'), ApiErrorCode::NOT_A_PST,
       "\u201Cnotes.txt\u201D is not a PST file. This app opens Outlook data files (.pst)."},
      {"empty.pst",
       {},
       ApiErrorCode::NOT_A_PST,
       "\u201Cempty.pst\u201D is not a PST file. This app opens Outlook data files (.pst)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder.write(c.name, c.bytes);
    // Taken after writing and before opening, so a later time can come just from the open itself.
    const auto written_at = std::filesystem::last_write_time(file);
    const ApiError error = open_error(file);
    EXPECT_EQ(api_error_code_name(error.code), api_error_code_name(c.code));
    EXPECT_EQ(error.message, c.message);
    // What every error promises the user: the file is as it was, to the byte and the time.
    EXPECT_EQ(archive::testing::read_file(file), std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(std::filesystem::last_write_time(file), written_at);
  }
}

// The system's wording differs between platforms, so the test fixes the start of the message and
// asks merely that something follows it.
TEST(MapOpenError, ReadFailureShowsTheSystemsDescriptionAlone) {
  ScratchFolder folder;
  // The folder is new and empty, so the open fails in the file system before any byte can be
  // judged.
  const ApiError error = open_error(folder.path() / "c.pst");  // not there
  EXPECT_EQ(error.code, ApiErrorCode::IO);
  const std::string start = "\u201Cc.pst\u201D could not be read: ";
  ASSERT_TRUE(error.message.starts_with(start)) << error.message;
  EXPECT_GT(error.message.size(), start.size());
  // The reader's own introduction must not be carried over, or the user would read twice that the
  // file could not be read.
  EXPECT_EQ(error.message.find("could not read the file"), std::string::npos) << error.message;
  EXPECT_EQ(error.hint, kIoHint);
}

}  // namespace
}  // namespace service
