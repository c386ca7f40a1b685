// inflate.cpp - bounded zlib inflation: a block's declared inflated size is a 16-bit field, so
// a stream that would expand past the largest size any block can declare is refused instead
// of growing memory. libdeflate inflates (several times zlib's speed); a stream it refuses is
// run through zlib again, whose verdict and description of the failure are the ones reported.
#include "inflate.hpp"

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <optional>

namespace pff::detail {
namespace {

struct InflateStream {
  z_stream stream{};
  bool initialised = false;
  ~InflateStream() {
    if (initialised) inflateEnd(&stream);
  }
};

std::string describe(int code, const z_stream& stream) {
  if (stream.msg != nullptr) return stream.msg;
  return zError(code);
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* decompressor) const noexcept { libdeflate_free_decompressor(decompressor); }
};

/// libdeflate's inflation into `out`; the length produced, or nothing when it refuses.
std::optional<std::size_t> fast_inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) {
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return std::nullopt;
  std::size_t consumed = 0;
  std::size_t produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor.get(), input.data(), input.size(),
                                                                 out.data(), out.size(), &consumed, &produced);
  if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
  return produced;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate_bounded(std::span<const std::uint8_t> input,
                                                                      std::size_t limit) {
  // One byte of headroom tells "exactly the limit" apart from "more than the limit".
  std::vector<std::uint8_t> out(limit + 1);
  if (auto produced = fast_inflate(input, std::span<std::uint8_t>(out).first(limit))) {
    out.resize(*produced);
    return out;
  }

  InflateStream z;
  if (int code = inflateInit(&z.stream); code != Z_OK) return std::unexpected(describe(code, z.stream));
  z.initialised = true;
  z.stream.next_in = const_cast<Bytef*>(input.data());
  z.stream.avail_in = static_cast<uInt>(input.size());
  z.stream.next_out = out.data();
  z.stream.avail_out = static_cast<uInt>(out.size());

  const int code = inflate(&z.stream, Z_FINISH);
  const std::size_t produced = out.size() - z.stream.avail_out;
  if (produced > limit) {
    return std::unexpected(fmt::format("output exceeds the {} bytes a block can declare", limit));
  }
  if (code == Z_STREAM_END) {
    out.resize(produced);
    return out;
  }
  if (code == Z_BUF_ERROR || (code == Z_OK && z.stream.avail_in == 0)) {
    return std::unexpected(std::string("unexpected end of compressed data"));
  }
  return std::unexpected(describe(code, z.stream));
}

}  // namespace pff::detail
