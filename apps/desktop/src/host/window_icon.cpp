// window_icon.cpp - the window icon's pixels, drawn once by the compiler.
//
// A blue (#235FE7) square with corners rounded to a radius of 6 pixels and transparent outside
// them; on it a white box (rows 13 to 25) under a wider lid (rows 8 to 11), with a blue handle
// slot in the middle of the box.
#include "shell/host/window_icon.hpp"

namespace shell {
namespace {

constexpr int kSide = 32;
constexpr int kRadius = 6;

constexpr bool inside_rounded_square(int x, int y) {
  const int cx = x < kRadius ? kRadius - x : (x > kSide - 1 - kRadius ? x - (kSide - 1 - kRadius) : 0);
  const int cy = y < kRadius ? kRadius - y : (y > kSide - 1 - kRadius ? y - (kSide - 1 - kRadius) : 0);
  return cx * cx + cy * cy <= kRadius * kRadius;
}

constexpr bool white(int x, int y) {
  const bool lid = y >= 8 && y <= 11 && x >= 6 && x <= 25;
  const bool box = y >= 13 && y <= 25 && x >= 8 && x <= 23;
  const bool slot = y >= 16 && y <= 17 && x >= 13 && x <= 18;
  return (lid || box) && !slot;
}

constexpr std::array<std::uint8_t, 4096> draw() {
  std::array<std::uint8_t, 4096> pixels{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const auto at = static_cast<std::size_t>((y * kSide + x) * 4);
      if (!inside_rounded_square(x, y)) continue;  // transparent
      const bool w = white(x, y);
      pixels[at] = w ? 0xFF : 0x23;
      pixels[at + 1] = w ? 0xFF : 0x5F;
      pixels[at + 2] = w ? 0xFF : 0xE7;
      pixels[at + 3] = 0xFF;
    }
  }
  return pixels;
}

}  // namespace

constexpr std::array<std::uint8_t, 4096> kWindowIconPixels = draw();

}  // namespace shell
