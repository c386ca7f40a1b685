// window_icon.hpp - the default window icon: a white archive box on a blue rounded square.
#pragma once

#include <array>
#include <cstdint>

namespace shell {

/// 32 x 32 pixels, 8-bit RGBA, rows top to bottom: 4,096 bytes of constant data.
extern const std::array<std::uint8_t, 4096> kWindowIconPixels;

}  // namespace shell
