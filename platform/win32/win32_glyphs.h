// The glyphs and the windows' drawn pictures (platform/ui/glyph_canvas.h)
// drawn with GDI+ into pictures.
#pragma once

#include "platform/ui/glyphs.h"
#include "platform/win32/win32_paint.h"

namespace veridon::win32 {

// Glyph `index` as a picture of 16 x 16 pixels at 96 dpi, scaled to `dpi`.
Picture GlyphPicture(int index, UINT dpi);
// A window's picture (the defective-CD window's broken disc) at its size at
// 100 %; an empty one for a picture that is not drawn.
Picture DrawnPicture(ui::PictureId id);

}  // namespace veridon::win32
