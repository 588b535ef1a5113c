/*
 * Decodes an in-memory JPEG into packed RGB rows. DecodeJpegRgb owns the libjpeg state and the
 * jump buffer, while Decode makes the library calls in order. A fatal library error goes through
 * OnError back into Decode, which returns false, and cleanup runs in DecodeJpegRgb either way.
 */
#include "platform/jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace veridon {

namespace {

// libjpeg's default error handler ends the process; this one jumps back into
// DecodeJpegRgb instead.
struct ErrorManager {
  // Must stay the first member: OnError casts the jpeg_error_mgr pointer back to ErrorManager.
  jpeg_error_mgr base;
  std::jmp_buf escape;
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(manager->escape, 1);
}

void OnMessage(j_common_ptr) {}  // warnings are not printed

// Everything that setjmp must not see change lives outside DecodeJpegRgb's frame.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, std::string_view data, RgbPicture& picture) {
  if (setjmp(errors.escape) != 0) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  info.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  const std::size_t rowBytes = std::size_t{info.output_width} * 3;
  // Dividing keeps the check from overflowing: a width of 20000 gives 60000-byte rows, so at most
  // 4473 rows pass.
  if (rowBytes == 0 || info.output_height == 0 || info.output_height > kMaxJpegPixelBytes / rowBytes) return false;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) return false;
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.pixels.assign(rowBytes * info.output_height, 0);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline itself, so each pass fills the next row.
    JSAMPROW row = picture.pixels.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool DecodeJpegRgb(std::string_view data, RgbPicture& picture) {
  picture = RgbPicture();
  if (data.empty()) return false;
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  const bool ok = Decode(info, errors, data, picture);
  // Also reached after a jump, to free what an unfinished decode still holds.
  jpeg_destroy_decompress(&info);
  if (!ok) picture = RgbPicture();
  return ok;
}

}  // namespace veridon
