// embedded_assets.hpp - the page's files as the program carries them: Brotli streams keyed by
// path, with the script hashes that the page's security policy admits.
//
// The build generates the table from the page folder (the built page when there is one, else the
// small stand-in page of the shell); nothing of the page is read from disk at run time. Every
// lookup decodes its asset anew; nothing decoded is kept.
//
//   const shell::AssetSet assets = shell::embedded_assets();
//   if (const shell::StoredAsset* page = assets.find("/index.html")) auto bytes = shell::decode_asset(*page);
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// One embedded file: its key ("/" + its path in the page folder, compared exactly), one complete
/// Brotli stream, and the length of the bytes it decodes to.
struct StoredAsset {
  std::string_view key;
  std::span<const std::uint8_t> stored;
  std::uint64_t decoded_size = 0;
};

/// The hashes of the inline scripts of one HTML page.
struct PageScriptHashes {
  std::string_view page_key;
  std::span<const std::string_view> hashes;
};

/// The table of embedded files and the hash record, all constant data.
struct AssetSet {
  std::span<const StoredAsset> assets;
  /// "'sha256-…'" of every script file: the page script first, then the others by key.
  std::span<const std::string_view> global_script_hashes;
  std::span<const PageScriptHashes> page_hashes;

  /// The asset whose key is `key`, byte for byte; null when there is none.
  [[nodiscard]] const StoredAsset* find(std::string_view key) const noexcept;

  /// The hashes `key`'s policy admits: the global ones, then that page's inline ones.
  [[nodiscard]] std::vector<std::string_view> script_hashes(std::string_view key) const;
};

/// The assets built into this program.
[[nodiscard]] AssetSet embedded_assets() noexcept;

/// shell::decode_asset
///
/// The decoded bytes of `asset`, in a fresh buffer of exactly its decoded size. Fails with a
/// description when the stream is damaged or does not decode to that size.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decode_asset(const StoredAsset& asset);

}  // namespace shell
