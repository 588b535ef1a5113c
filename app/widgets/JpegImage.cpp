/*
 * Turns JPEG bytes into a QImage by way of an RgbPicture, giving a null image when either decoding
 * or allocating fails.
 */
#include "app/widgets/JpegImage.h"

#include <cstring>
#include <string_view>

#include "platform/jpeg.h"

namespace veridon {

QImage DecodeJpeg(const QByteArray& data) {
  RgbPicture picture;
  if (!DecodeJpegRgb(std::string_view(data.constData(), static_cast<std::size_t>(data.size())), picture)) return {};
  QImage image(static_cast<int>(picture.width), static_cast<int>(picture.height), QImage::Format_RGB888);
  if (image.isNull()) return {};
  const std::size_t rowBytes = std::size_t{picture.width} * 3;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Copied row by row because QImage pads scan lines to four bytes: 5 pixels are 15 bytes here,
    // 16 there.
    std::memcpy(image.scanLine(static_cast<int>(y)), picture.pixels.data() + rowBytes * y, rowBytes);
  }
  return image;
}

}  // namespace veridon
