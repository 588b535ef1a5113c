// JPEG (JFIF) pictures decoded with libjpeg, without any toolkit: the windows
// turn the pixels into their own picture type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace veridon {

// Pixels in RGB, 3 bytes each, row after row without padding.
struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The most bytes of pixels a picture may have (256 MiB): a header may promise
// any size up to 65500 x 65500, far beyond any picture the program shows.
inline constexpr std::size_t kMaxJpegPixelBytes = std::size_t{256} << 20;

// Decodes data into picture. False, with picture empty, when the data is not
// a JPEG picture libjpeg can decode or it would take more than
// kMaxJpegPixelBytes (the error never ends the program).
bool DecodeJpegRgb(std::string_view data, RgbPicture& picture);

}  // namespace veridon
