// The main window's background picture, decoded with libjpeg.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veridon::RgbPicture picture;
  const bool ok = veridon::DecodeJpegRgb(std::string_view(reinterpret_cast<const char*>(data), size), picture);
  // Starting with size_t makes the whole product that wide: 640 by 480 gives 921600 bytes. A
  // failed decode must leave no pixels behind, hence the 0.
  const std::size_t expected = ok ? std::size_t{picture.width} * picture.height * 3 : 0;
  if (picture.pixels.size() != expected || expected > veridon::kMaxJpegPixelBytes) __builtin_trap();
  return 0;
}
