// embedded_assets.cpp - lookups in the generated table and the Brotli decoding of one asset.
#include "shell/assets/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <limits>

namespace shell {

const StoredAsset* AssetSet::find(std::string_view key) const noexcept {
  const auto found = std::ranges::find(assets, key, &StoredAsset::key);
  return found == assets.end() ? nullptr : &*found;
}

std::vector<std::string_view> AssetSet::script_hashes(std::string_view key) const {
  std::vector<std::string_view> hashes(global_script_hashes.begin(), global_script_hashes.end());
  const auto page = std::ranges::find(page_hashes, key, &PageScriptHashes::page_key);
  if (page != page_hashes.end()) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

std::expected<std::vector<std::uint8_t>, std::string> decode_asset(const StoredAsset& asset) {
  if (asset.decoded_size > std::numeric_limits<std::size_t>::max() / 2) {
    return std::unexpected("the asset " + std::string(asset.key) + " is too large");
  }
  std::vector<std::uint8_t> decoded(static_cast<std::size_t>(asset.decoded_size));
  std::size_t decoded_size = decoded.size();
  // One byte more room than promised would let a longer stream pass unnoticed; exactly the
  // promised room makes the decoder fail on it instead.
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.stored.size(), asset.stored.data(), &decoded_size, decoded.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != decoded.size()) {
    return std::unexpected("the asset " + std::string(asset.key) + " does not decode");
  }
  return decoded;
}

}  // namespace shell
