// JPEG (JFIF) pictures decoded with libjpeg.
#pragma once

#include <QByteArray>
#include <QImage>

namespace veridon {

// The picture in RGB, or a null image when the data is not a JPEG picture
// libjpeg can decode (the error never ends the program).
QImage DecodeJpeg(const QByteArray& data);

}  // namespace veridon
