/*
 * Paints a picture through cairo into a plain RGBA buffer and encodes such a buffer as GIF or JPEG
 * bytes in memory. Draw undoes cairo's premultiplied alpha, and both encoders read the packed rows
 * it returns. The GIF side rests on one agreement: MakePalette lays out the colours in the order
 * that PaletteIndex computes, so the two must change together.
 */
#include "tools/mastering/images.h"

#include <cairo.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace veridon::edition {
namespace {

constexpr int kTransparent = 255;  // palette index of the transparent colour

// Palette: 216 colours of a 6x6x6 cube, then 39 greys, then the transparent slot.
ColorMapObject* MakePalette() {
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (map == nullptr) return nullptr;
  int i = 0;
  // Blue runs fastest, so level (r, g, b) lands at r * 36 + g * 6 + b, the sum PaletteIndex forms.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b, ++i) {
        map->Colors[i].Red = static_cast<GifByteType>(r * 51);
        map->Colors[i].Green = static_cast<GifByteType>(g * 51);
        map->Colors[i].Blue = static_cast<GifByteType>(b * 51);
      }
  for (; i < kTransparent; ++i) {
    // Index 216 gives 0, 217 gives 6 and 254 gives 255, so the ramp holds both black and white.
    const auto v = static_cast<GifByteType>((i - 216) * 255 / 38);
    map->Colors[i].Red = map->Colors[i].Green = map->Colors[i].Blue = v;
  }
  map->Colors[kTransparent].Red = map->Colors[kTransparent].Green = map->Colors[kTransparent].Blue = 255;
  return map;
}

GifByteType PaletteIndex(const std::uint8_t* px) {
  if (px[3] < 128) return kTransparent;
  const int r = px[0], g = px[1], b = px[2];
  // Near-grey pixels take the finer grey ramp.
  if (std::abs(r - g) < 8 && std::abs(g - b) < 8) {
    // The mean is rounded to one of 39 steps: 128 gives 4991 / 255 = 19, index 235, whose grey is
    // 127. White gives 38, index 254, just short of the transparent slot.
    return static_cast<GifByteType>(216 + ((r + g + b) / 3 * 38 + 127) / 255);
  }
  // Rounds to the nearest multiple of 51: 25 gives 0, 26 gives 1 and 255 gives 5, so the index is
  // at most 215.
  auto level = [](int v) { return (v + 25) / 51; };
  return static_cast<GifByteType>(level(r) * 36 + level(g) * 6 + level(b));
}

}  // namespace

Picture Draw(int width, int height, const std::function<void(cairo_t*)>& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, so they are stepped by stride; the rows of rgba are packed.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t v;
      // An ARGB32 pixel is a 32-bit number in the machine's byte order; read whole and shifted, it
      // needs no case for endianness.
      std::memcpy(&v, data + y * stride + x * 4, 4);
      const std::uint32_t a = v >> 24;
      // Divides the alpha back out, rounding: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. Alpha 0 has no colour to recover and would divide by zero.
      auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      std::uint8_t* out = &pic.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = static_cast<std::uint8_t>(un((v >> 16) & 0xFF));
      out[1] = static_cast<std::uint8_t>(un((v >> 8) & 0xFF));
      out[2] = static_cast<std::uint8_t>(un(v & 0xFF));
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
  cairo_surface_destroy(surface);
  return pic;
}

namespace {

// giflib's output callback: appends to the std::string in UserData.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes),
                                                   static_cast<std::size_t>(length));
  return length;
}

}  // namespace

// Encoded in memory: giflib's own file opening creates its files readable by
// their owner alone, and these pictures are published with the pages.
std::string GifBytes(const Picture& picture) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, &AppendGifBytes, &error);
  if (gif == nullptr) throw std::runtime_error("GIF encoder: " + std::string(GifErrorString(error)));
  ColorMapObject* palette = MakePalette();
  bool ok = palette != nullptr;
  // Transparency needs GIF89a; the version goes out with the screen descriptor, so it is set
  // first.
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, picture.width, picture.height, 8, kTransparent, palette) == GIF_OK;
  // Graphic control extension: no delay, transparent colour index.
  const GifByteType control[4] = {0x01, 0, 0, kTransparent};
  ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<std::size_t>(picture.width));
  for (int y = 0; ok && y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      row[x] = PaletteIndex(&picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4]);
    }
    ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
  }
  GifFreeMapObject(palette);
  // Closing writes the trailer and frees the encoder, so it runs even after a failed step, and its
  // own failure counts too.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) throw std::runtime_error("GIF encoder: " + std::string(GifErrorString(error)));
  return bytes;
}

std::string JpegBytes(const Picture& picture, int quality) {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, which must be set before them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::size_t y = cinfo.next_scanline;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* px = &picture.rgba[(y * picture.width + x) * 4];
      row[x * 3] = px[0];
      row[x * 3 + 1] = px[1];
      row[x * 3 + 2] = px[2];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer and size are final only after jpeg_finish_compress. libjpeg allocated the buffer
  // with malloc, so it is copied here and released with std::free.
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

}  // namespace veridon::edition
