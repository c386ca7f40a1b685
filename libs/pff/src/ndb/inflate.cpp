// inflate.cpp - bounded zlib inflation: a block's declared inflated size is a 16-bit field, so
// a stream that would expand further is refused instead of growing memory.
#include "inflate.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <memory>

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

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate_bounded(std::span<const std::uint8_t> input,
                                                                     std::size_t limit) {
  InflateStream z;
  if (int code = inflateInit(&z.stream); code != Z_OK) return std::unexpected(describe(code, z.stream));
  z.initialised = true;

  // One byte of headroom tells "exactly the limit" apart from "more than the limit".
  std::vector<std::uint8_t> out(limit + 1);
  z.stream.next_in = const_cast<Bytef*>(input.data());
  z.stream.avail_in = static_cast<uInt>(input.size());
  z.stream.next_out = out.data();
  z.stream.avail_out = static_cast<uInt>(out.size());

  const int code = inflate(&z.stream, Z_FINISH);
  const std::size_t produced = out.size() - z.stream.avail_out;
  if (produced > limit) {
    return std::unexpected(fmt::format("output exceeds the {} bytes its trailer declares", limit));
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
