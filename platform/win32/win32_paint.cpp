/*
 * Paints the owner-drawn controls with plain GDI and answers the two questions their look depends
 * on: the screen scale and whether high contrast is on. The scale comes from user32 calls looked
 * up at run time, with older calls as fallback. The high-contrast answer is one cached flag shared
 * by its reader, its refresher and its setter, and PaintMeter consults it. The painters put back
 * the font they found in the device context, but the text colour and background mode stay changed.
 */
#include "platform/win32/win32_paint.h"

#include <algorithm>
#include <cwchar>

namespace veridon::win32 {
namespace {

// Found by name at run time: a direct import would keep the program from loading on a Windows
// without the function. Gives null there, so callers must test the result.
template <class F>
F UserProc(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

bool ReadSystemHighContrast() {
  HIGHCONTRASTW setting = {};
  setting.cbSize = sizeof setting;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) &&
      (setting.dwFlags & HCF_HIGHCONTRASTON) != 0) {
    return true;
  }
  // The setting as Windows keeps it for the user; Wine answers the call
  // above with "off" whatever the scheme, and has only this value.
  wchar_t flags[16] = {};
  // One character less than the buffer, because a registry string need not end in a zero: the last
  // element stays zero and ends it. A longer value makes the query fail and counts as off.
  DWORD size = sizeof flags - sizeof flags[0];
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, L"Flags", nullptr, &type, reinterpret_cast<BYTE*>(flags), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return false;
  // The value is a decimal number in text form, and the lowest bit is the switch: "127" means on,
  // "126" off.
  return (wcstoul(flags, nullptr, 10) & HCF_HIGHCONTRASTON) != 0;
}

// The system is asked at the first use, whichever function makes it; later calls share the stored
// value by reference.
bool& HighContrastState() {
  static bool on = ReadSystemHighContrast();
  return on;
}

}  // namespace

bool HighContrast() { return HighContrastState(); }

void ReadHighContrast() { HighContrastState() = ReadSystemHighContrast(); }

// Holds until the next ReadHighContrast, which overwrites it.
void SetHighContrast(bool on) { HighContrastState() = on; }

COLORREF SurfaceColour(Surface surface) {
  return GetSysColor(surface == Surface::ButtonFace ? COLOR_BTNFACE : COLOR_WINDOW);
}

COLORREF SurfaceTextColour(Surface surface) {
  return GetSysColor(surface == Surface::ButtonFace ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
}

UINT DpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = UserProc<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    // 0 is the answer for an invalid window; the screen's own value then serves, as it does for a
    // null window.
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void DeclareDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  // Newest call first. It fails where this context is unknown or the awareness is already set; the
  // older call below then asks for system-wide awareness, and its result does not matter.
  static const auto setContext = UserProc<SetContextFn>("SetProcessDpiAwarenessContext");
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (setContext != nullptr && setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
  using SetAwareFn = BOOL(WINAPI*)();
  static const auto setAware = UserProc<SetAwareFn>("SetProcessDPIAware");
  if (setAware != nullptr) setAware();
}

HFONT MakeFont(const std::wstring& family, int pixels, UINT dpi, bool bold, bool italic, bool underline) {
  // A negative height asks for the height of the characters; a positive one would include the
  // leading above them. 13 pixels at 144 dpi give 19.5, rounded to -20. The caller owns the font
  // and must delete it.
  return CreateFontW(-Scale(pixels, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, family.c_str());
}

void DrawPicture(HDC dc, const Picture& picture, const RECT& into, bool greyed) {
  if (picture.width <= 0 || picture.height <= 0) return;
  // Premultiplied with the alpha it is drawn with, as AlphaBlend wants it:
  // a colour above its alpha would not blend but overflow (a greyed glyph
  // came out near black). Greyed pixels are lightened greys at half opacity.
  std::vector<std::uint8_t> pixels(picture.bgra.size());
  for (std::size_t i = 0; i + 3 < picture.bgra.size(); i += 4) {
    unsigned b = picture.bgra[i], g = picture.bgra[i + 1], r = picture.bgra[i + 2];
    // Opaque red (255, 0, 0) when greyed: alpha 127, grey 76, lightened to 128 + 38 = 166, and
    // stored premultiplied as 166 * 127 / 255 = 82. The lightening maps 0 to 255 onto 128 to 255,
    // so it cannot overflow a byte.
    const unsigned a = greyed ? picture.bgra[i + 3] / 2u : picture.bgra[i + 3];
    if (greyed) {
      const unsigned grey = (r * 30 + g * 59 + b * 11) / 100;
      b = g = r = 128 + grey / 2;
    }
    pixels[i] = static_cast<std::uint8_t>(b * a / 255);
    pixels[i + 1] = static_cast<std::uint8_t>(g * a / 255);
    pixels[i + 2] = static_cast<std::uint8_t>(r * a / 255);
    pixels[i + 3] = static_cast<std::uint8_t>(a);
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  // Negative for a top-down bitmap, matching the row order of Picture.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return;
  // One straight copy will do, since 32-bit rows have no padding. It runs to the end of bgra,
  // which must therefore hold exactly width * height * 4 bytes.
  std::copy(pixels.begin(), pixels.end(), static_cast<std::uint8_t*>(bits));
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  SetStretchBltMode(dc, HALFTONE);
  AlphaBlend(dc, into.left, into.top, into.right - into.left, into.bottom - into.top, memory, 0, 0, picture.width,
             picture.height, blend);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

void PaintButton(HDC dc, const RECT& rect, const std::wstring& caption, const Picture* glyph, HFONT font,
                 const ButtonLook& look, UINT dpi) {
  RECT face = rect;
  DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (look.pressed ? DFCS_PUSHED : 0) |
                                              (look.hot ? DFCS_HOT : 0) | (look.enabled ? 0 : DFCS_INACTIVE));
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE text = {};
  // Measures with the font selected above, so the order matters.
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  const int glyphSize = glyph != nullptr ? Scale(16, dpi) : 0;
  const int spacing = glyph != nullptr && !caption.empty() ? Scale(4, dpi) : 0;
  const int shift = look.pressed ? 1 : 0;
  const int groupWidth = glyphSize + spacing + text.cx;
  // A 100 pixel wide button with a 16 pixel glyph and 40 pixels of text has a group of 16 + 4 + 40
  // = 60, which starts 20 from the left. Pressed, glyph and caption move one pixel right and down
  // with the face.
  int x = rect.left + (rect.right - rect.left - groupWidth) / 2 + shift;
  const int midY = (rect.top + rect.bottom) / 2 + shift;
  if (glyph != nullptr) {
    // The bottom is counted from the top, not from the middle, so an odd size such as 25 keeps its
    // full height.
    const RECT into = {x, midY - glyphSize / 2, x + glyphSize, midY - glyphSize / 2 + glyphSize};
    DrawPicture(dc, *glyph, into, !look.enabled);
    x += glyphSize + spacing;
  }
  SetBkMode(dc, TRANSPARENT);
  const int y = midY - text.cy / 2;
  if (look.enabled) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
  } else {
    // The engraved look of a disabled caption.
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    TextOutW(dc, x + 1, y + 1, caption.c_str(), static_cast<int>(caption.size()));
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
  }
  if (look.focused) {
    RECT focus = rect;
    InflateRect(&focus, -Scale(4, dpi), -Scale(4, dpi));
    // Drawn by inverting, so a second call on the same spot would erase it; the face painted above
    // gives it a fresh ground.
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, oldFont);
}

void PaintShadowText(HDC dc, int x, int y, const std::wstring& text, HFONT font, COLORREF colour, COLORREF shadow,
                     int depth) {
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The shadow goes first so that the text covers it where they overlap. The depth is in device
  // pixels and not scaled here.
  SetTextColor(dc, shadow);
  TextOutW(dc, x + depth, y + depth, text.c_str(), static_cast<int>(text.size()));
  SetTextColor(dc, colour);
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, oldFont);
}

void PaintMeter(HDC dc, const RECT& rect, int value, COLORREF fill) {
  RECT inner = rect;
  // BF_ADJUST shrinks the rectangle to the inside of the border, so the percentage refers to that
  // width.
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
  const int percent = std::clamp(value, 0, 100);
  RECT filled = inner;
  // Rounded to the nearest pixel: 50 percent of 97 gives 49. A small value on a narrow meter can
  // round to nothing, and then no brush is made.
  filled.right = inner.left + MulDiv(inner.right - inner.left, percent, 100);
  if (filled.right > filled.left) {
    HBRUSH brush = CreateSolidBrush(HighContrast() ? GetSysColor(COLOR_HIGHLIGHT) : fill);
    FillRect(dc, &filled, brush);
    DeleteObject(brush);
  }
}

}  // namespace veridon::win32
