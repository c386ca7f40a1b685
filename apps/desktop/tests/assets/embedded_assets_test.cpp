// embedded_assets_test.cpp - the generated table carries the page folder's files exactly, and
// its hash record matches the scripts as an independent hasher sees them.
#include "shell/assets/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "python_checker.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Compares the compiled-in asset table with the page folder and with hashes computed by Python.
// The first test goes from each file to its key and decodes the entry; the second writes the
// decoded scripts to temporary files for Python to hash; the third gives decode_asset altered
// copies of the /index.html entry. The folder's path is fixed when the test is compiled, so the
// folder must still exist, with the same files, when the test runs.
const fs::path kPageDir = QUILLMERE_EMBEDDED_PAGE_DIR;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The directory iterator promises no order, so the files are matched to assets by key and not by
// position.
std::vector<fs::path> page_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kPageDir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

TEST(EmbeddedAssets, EveryFileOfThePageDecodesToItsBytes) {
  const AssetSet assets = embedded_assets();
  const std::vector<fs::path> files = page_files();
  // With an empty folder the loop below would check nothing and still pass.
  ASSERT_FALSE(files.empty());
  // Together with the lookup of every file below, equal counts rule out a table entry that has no
  // file.
  EXPECT_EQ(assets.assets.size(), files.size());
  for (const fs::path& file : files) {
    // The path below the folder with a slash in front: assets/a.js becomes "/assets/a.js", with
    // forward slashes on every platform.
    const std::string key = "/" + file.lexically_relative(kPageDir).generic_string();
    SCOPED_TRACE(key);
    const StoredAsset* asset = assets.find(key);
    ASSERT_NE(asset, nullptr);
    const auto decoded = decode_asset(*asset);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, file_bytes(file));
    EXPECT_EQ(asset->decoded_size, decoded->size());
  }
  EXPECT_NE(assets.find("/index.html"), nullptr);
  EXPECT_EQ(assets.find("/INDEX.html"), nullptr);  // keys are exact
  EXPECT_EQ(assets.find("index.html"), nullptr);
}

TEST(EmbeddedAssets, GlobalHashesAreThoseOfTheDecodedScriptsPageScriptFirst) {
  const AssetSet assets = embedded_assets();
  // The file names appended below become sys.argv[1:], and the program prints one quoted hash per
  // name in that order, so output line i belongs to keys[i].
  std::vector<std::string> words{PYTHON3_EXECUTABLE, "-c",
                                 "import base64, hashlib, sys\n"
                                 "for name in sys.argv[1:]:\n"
                                 "    digest = hashlib.sha256(open(name, 'rb').read()).digest()\n"
                                 "    print(\"'sha256-\" + base64.b64encode(digest).decode() + \"'\")\n"};
  std::vector<std::string> keys;
  for (const StoredAsset& asset : assets.assets) {
    if (!asset.key.ends_with(".js")) continue;
    const auto decoded = decode_asset(asset);
    ASSERT_TRUE(decoded);
    // The number of keys so far makes each name unique: decoded-0.js, then decoded-1.js.
    const fs::path copy = fs::path(::testing::TempDir()) / ("decoded-" + std::to_string(keys.size()) + ".js");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Python opens it.
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(decoded->data()), static_cast<std::streamsize>(decoded->size()));
    words.push_back(copy.string());
    keys.emplace_back(asset.key);
  }
  const auto run = archive::testing::run_program(words);
  ASSERT_EQ(run.exit_code, 0);
  std::istringstream lines(run.output);
  std::set<std::string> expected{std::istream_iterator<std::string>(lines), std::istream_iterator<std::string>()};
  // Sets compare the hashes regardless of order; the size check below catches a missing or
  // repeated record that a set would hide.
  const std::set<std::string> recorded(assets.global_script_hashes.begin(), assets.global_script_hashes.end());
  EXPECT_EQ(recorded, expected);
  ASSERT_EQ(assets.global_script_hashes.size(), keys.size());
  // 8 characters of 'sha256- with its opening quote, 44 of base64 for 32 bytes, and the closing
  // quote make 53.
  for (const std::string_view hash : assets.global_script_hashes) EXPECT_EQ(hash.size(), 53U);
  // The page script leads the record.
  const auto page_script =
      std::ranges::find_if(keys, [](const std::string& key) { return key.starts_with("/assets/index-"); });
  ASSERT_NE(page_script, keys.end());
  const auto at = static_cast<std::size_t>(page_script - keys.begin());
  // Read a second time into a vector, because the set above has lost the order that ties each hash
  // to its key.
  std::istringstream again(run.output);
  std::vector<std::string> in_key_order{std::istream_iterator<std::string>(again),
                                        std::istream_iterator<std::string>()};
  EXPECT_EQ(assets.global_script_hashes.front(), in_key_order.at(at));
  // The page shell has no inline script: its hashes are the global ones.
  EXPECT_EQ(assets.script_hashes("/index.html").size(), assets.global_script_hashes.size());
}

TEST(EmbeddedAssets, DamagedOrMislabelledStreamsAreRefused) {
  const AssetSet assets = embedded_assets();
  const StoredAsset* page = assets.find("/index.html");
  ASSERT_NE(page, nullptr);
  // One byte short, so the stream ends before it is complete.
  const std::vector<std::uint8_t> cut(page->stored.begin(), page->stored.end() - 1);
  const StoredAsset truncated{page->key, cut, page->decoded_size};
  EXPECT_FALSE(decode_asset(truncated));
  // The stream itself is intact here and only the stated size is off, by one in each direction;
  // decode_asset must refuse both.
  const StoredAsset longer_than_said{page->key, page->stored, page->decoded_size - 1};
  EXPECT_FALSE(decode_asset(longer_than_said));
  const StoredAsset shorter_than_said{page->key, page->stored, page->decoded_size + 1};
  EXPECT_FALSE(decode_asset(shorter_than_said));
}

}  // namespace
}  // namespace shell
