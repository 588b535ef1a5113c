// The glyphs drawn with GDI+ into pictures, at the size the screen scale asks for.
#pragma once

#include "platform/win32/win32_paint.h"

namespace veridon::win32 {

// Glyph `index` as a picture of 16 x 16 pixels at 96 dpi, scaled to `dpi`.
Picture GlyphPicture(int index, UINT dpi);
// The defective-CD window's picture, 248 x 369 at 100 %: a CD with a crack
// across it.
Picture DefectiveCdPicture();

}  // namespace veridon::win32
