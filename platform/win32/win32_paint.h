// Drawing for the owner-drawn controls of the Windows front end (the button
// with its glyph, the shadowed title label, the meter) and the screen scale,
// so that they look as the Qt front end draws them and stay sharp at 150 %
// and 200 %.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/look.h"
#include "platform/win32/win32.h"

namespace veridon::win32 {

// A colour of the windows' own look (platform/ui/look.h) as GDI takes it.
constexpr COLORREF LookColour(ui::Rgb c) { return RGB(c.r, c.g, c.b); }

// The largest scale, at most `dpi`, at which a window whose outer size at a
// scale is outerAt(scale) fits into a work area of that size (never below
// kSmallestDpi): a window laid out for a large scale on a small screen is
// shown smaller rather than cut off.
constexpr UINT kSmallestDpi = 48;
template <class OuterAt>
UINT FittingDpi(UINT dpi, SIZE work, OuterAt outerAt) {
  while (dpi > kSmallestDpi) {
    const SIZE outer = outerAt(dpi);
    if (outer.cx <= work.cx && outer.cy <= work.cy) break;
    --dpi;
  }
  return dpi;
}

// The screen scale of a window (96 at 100 %), per monitor where the system
// knows it (Windows 10), else the system's.
UINT DpiOf(HWND window);
// A length laid out at 100 % (96 dpi) at the given dpi.
inline int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }
// Asks for per-monitor scaling where the manifest's request is not honoured
// (systems before Windows 10 that still know the call).
void DeclareDpiAwareness();

// Whether a high-contrast colour scheme is on. Read once, and again by
// ReadHighContrast when the system says its colours or settings changed.
bool HighContrast();
void ReadHighContrast();
// Sets what ReadHighContrast would find (for tests: Wine cannot switch the
// scheme while a program runs).
void SetHighContrast(bool on);
// The colours of the two surfaces of a high-contrast scheme: text on the
// window colour (fields, lists, the windows that have a colour of their own)
// and text on the button face (buttons, the windows in the system's dialog
// colour).
enum class Surface { Window, ButtonFace };
COLORREF SurfaceColour(Surface surface);
COLORREF SurfaceTextColour(Surface surface);

// A font of the given family whose characters are `pixels` high at 100 %.
HFONT MakeFont(const std::wstring& family, int pixels, UINT dpi, bool bold = false, bool italic = false,
               bool underline = false);

// A 32-bit picture with alpha (top-down rows of B, G, R, A, not premultiplied),
// for glyphs and the background picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
};
// Draws `picture` scaled into the rectangle, blended by its alpha; greyed
// (light, as a disabled control's) when asked.
void DrawPicture(HDC dc, const Picture& picture, const RECT& into, bool greyed = false);

struct ButtonLook {
  bool pressed = false;
  bool focused = false;
  bool enabled = true;
  bool hot = false;  // the mouse is over it
};
// A push button: raised face, the glyph left of the caption, both centred as
// one group with 4 pixels between them, the caption in the control's font.
void PaintButton(HDC dc, const RECT& rect, const std::wstring& caption, const Picture* glyph, HFONT font,
                 const ButtonLook& look, UINT dpi);

// Text with a shadow `depth` pixels to the right and below it.
void PaintShadowText(HDC dc, int x, int y, const std::wstring& text, HFONT font, COLORREF colour, COLORREF shadow,
                     int depth);

// A meter: a single sunken border, the filled part (min(max(value, 0), 100)
// percent of the inner width) in `fill`, the rest in the window colour.
// In a high-contrast scheme the filled part takes the system's highlight
// colour instead.
void PaintMeter(HDC dc, const RECT& rect, int value, COLORREF fill);

}  // namespace veridon::win32
