// The sample edition's pictures: drawn with cairo into memory and written as
// GIF (giflib) or JPEG (libjpeg) bytes, which the caller writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace veridon::edition {

// An RGBA picture, rows top to bottom, 4 bytes a pixel (alpha 0 = transparent).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Draws a picture of the given size with a cairo drawing function.
Picture Draw(int width, int height, const std::function<void(cairo_t*)>& paint);

// The bytes of a GIF with a fixed 6x6x6 colour cube and grey ramp; pixels with
// alpha below 128 become the transparent colour. std::runtime_error when the
// encoder fails.
std::string GifBytes(const Picture& picture);

// The bytes of a baseline JPEG (JFIF), alpha ignored.
std::string JpegBytes(const Picture& picture, int quality = 85);

}  // namespace veridon::edition
