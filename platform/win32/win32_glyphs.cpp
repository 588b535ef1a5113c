/*
 * Renders the program's glyphs and one larger picture with GDI+ into 32-bit bitmaps in memory,
 * then copies the pixels out into a Picture. For a glyph, ui::DrawGlyph sends its shapes to a
 * GdiPlusCanvas, which turns them into GDI+ calls on the bitmap; the larger picture is drawn with
 * GDI+ directly. Both entry points start GDI+ before they create any of its objects, finish
 * drawing before they lock the bitmap, and return a default Picture when the lock fails.
 */
#include "platform/win32/win32_glyphs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ui/glyph_canvas.h"
#include "platform/win32/win32.h"

// GDI+ needs the COM declarations that the lean <windows.h> leaves out.
#include <objidl.h>
#include <gdiplus.h>

namespace veridon::win32 {
namespace {

namespace gp = Gdiplus;
using ui::GlyphCanvas;
using ui::GlyphColour;
using ui::GlyphPoint;

// The alpha is 255, so a glyph is transparent only where nothing was drawn and partly so along its
// anti-aliased edges.
gp::Color ColourOf(GlyphColour c) { return gp::Color(255, c.r, c.g, c.b); }

// GDI+ starts once for the process and stays up until it ends.
void StartGdiPlus() {
  // The static initialiser runs on the first call only, even with several threads. The token is
  // dropped with the lambda, so nothing can shut GDI+ down later.
  static const bool started = [] {
    gp::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return gp::GdiplusStartup(&token, &input, nullptr) == gp::Ok;
  }();
  (void)started;
}

// Keeps the current pen and brush between calls, as the glyph code sets them once and then draws
// several shapes. A null pen_ means no outline and a null brush_ no fill. The Graphics is borrowed
// and must outlive the canvas.
class GdiPlusCanvas : public GlyphCanvas {
 public:
  explicit GdiPlusCanvas(gp::Graphics& g) : g_(g) {}

  void SetPen(GlyphColour colour, double width, bool roundCap) override {
    pen_ = std::make_unique<gp::Pen>(ColourOf(colour), static_cast<gp::REAL>(width));
    if (roundCap) pen_->SetLineCap(gp::LineCapRound, gp::LineCapRound, gp::DashCapRound);
    // Kept apart from the pen because Point and Text paint with a brush of this colour. SetNoPen
    // leaves it as it is, so both still draw after the outline is switched off.
    penColour_ = colour;
  }
  void SetNoPen() override { pen_.reset(); }
  void SetBrush(GlyphColour colour) override { brush_ = std::make_unique<gp::SolidBrush>(ColourOf(colour)); }
  void SetNoBrush() override { brush_.reset(); }
  // The gradient runs from inner at the centre to outer on the circle. It paints nothing outside
  // the circle, so a shape that reaches past the radius stays unfilled there.
  void SetRadialBrush(GlyphPoint centre, double radius, GlyphColour inner, GlyphColour outer) override {
    gp::GraphicsPath circle;
    circle.AddEllipse(F(centre.x - radius), F(centre.y - radius), F(2 * radius), F(2 * radius));
    auto brush = std::make_unique<gp::PathGradientBrush>(&circle);
    brush->SetCenterPoint(gp::PointF(F(centre.x), F(centre.y)));
    brush->SetCenterColor(ColourOf(inner));
    gp::Color surround = ColourOf(outer);
    // Passed by address because GDI+ also writes back how many colours it used; one colour serves
    // the whole edge.
    INT count = 1;
    brush->SetSurroundColors(&surround, &count);
    brush_ = std::move(brush);
  }
  void Line(GlyphPoint from, GlyphPoint to) override {
    if (pen_) g_.DrawLine(pen_.get(), F(from.x), F(from.y), F(to.x), F(to.y));
  }
  // Fills one unit of the 16-unit grid instead of drawing with the pen, so width and caps play no
  // part. In a 32-pixel glyph the point covers 2 x 2 pixels.
  void Point(int x, int y) override {
    gp::SolidBrush dot(ColourOf(penColour_));
    g_.FillRectangle(&dot, static_cast<INT>(x), static_cast<INT>(y), 1, 1);
  }
  void Rect(double x, double y, double w, double h) override {
    // The fill goes first: the outline is centred on the edge, and a later fill would cover its
    // inner half.
    if (brush_) g_.FillRectangle(brush_.get(), F(x), F(y), F(w), F(h));
    if (pen_) g_.DrawRectangle(pen_.get(), F(x), F(y), F(w), F(h));
  }
  void RoundedRect(double x, double y, double w, double h, double r) override {
    gp::GraphicsPath path;
    // Each corner is a quarter of a circle of diameter d, added clockwise from the top left; the
    // path joins the arcs with straight lines by itself. With x = 2, w = 12 and r = 3, d is 6 and
    // the right-hand arcs lie in boxes from 8 to 14.
    const double d = 2 * r;
    path.AddArc(F(x), F(y), F(d), F(d), 180, 90);
    path.AddArc(F(x + w - d), F(y), F(d), F(d), 270, 90);
    path.AddArc(F(x + w - d), F(y + h - d), F(d), F(d), 0, 90);
    path.AddArc(F(x), F(y + h - d), F(d), F(d), 90, 90);
    path.CloseFigure();
    Draw(path);
  }
  void Ellipse(GlyphPoint centre, double rx, double ry) override {
    gp::GraphicsPath path;
    path.AddEllipse(F(centre.x - rx), F(centre.y - ry), F(2 * rx), F(2 * ry));
    Draw(path);
  }
  void Polygon(const std::vector<GlyphPoint>& points) override {
    std::vector<gp::PointF> pts;
    for (const GlyphPoint& p : points) pts.emplace_back(F(p.x), F(p.y));
    gp::GraphicsPath path;
    path.AddPolygon(pts.data(), static_cast<INT>(pts.size()));
    Draw(path);
  }
  void Text(double x, double y, double w, double h, int pixels, std::string_view text) override {
    gp::FontFamily family(L"Arial");
    // UnitPixel keeps the bitmap's own resolution out of the size, so only the canvas transform
    // scales the text, as it does the shapes.
    gp::Font font(&family, static_cast<gp::REAL>(pixels), gp::FontStyleBold, gp::UnitPixel);
    gp::StringFormat format;
    format.SetAlignment(gp::StringAlignmentCenter);
    format.SetLineAlignment(gp::StringAlignmentCenter);
    gp::SolidBrush ink(ColourOf(penColour_));
    const std::wstring wide = Wide(text);
    const gp::RectF box(F(x), F(y), F(w), F(h));
    g_.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, box, &format, &ink);
  }

 private:
  static gp::REAL F(double v) { return static_cast<gp::REAL>(v); }
  void Draw(const gp::GraphicsPath& path) {
    if (brush_) g_.FillPath(brush_.get(), &path);
    if (pen_) g_.DrawPath(pen_.get(), &path);
  }

  gp::Graphics& g_;
  std::unique_ptr<gp::Pen> pen_;
  std::unique_ptr<gp::Brush> brush_;
  GlyphColour penColour_;
};

}  // namespace

Picture GlyphPicture(int index, UINT dpi) {
  StartGdiPlus();
  Picture picture;
  const int size = Scale(16, dpi);
  gp::Bitmap bitmap(size, size, PixelFormat32bppARGB);
  {
    // The inner block destroys the Graphics before LockBits, so all drawing is complete when the
    // pixels are read.
    gp::Graphics g(&bitmap);
    g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    // Pixel (0, 0) covers 0 to 1 in both directions, as in Qt's painter.
    g.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
    // Grey-scale smoothing suits the transparent bitmap; ClearType's coloured edges need a known
    // opaque background.
    g.SetTextRenderingHint(gp::TextRenderingHintAntiAlias);
    g.Clear(gp::Color(0, 0, 0, 0));
    // Maps the 16-unit grid onto the bitmap, so DrawGlyph needs no knowledge of the dpi. A size of
    // 24 gives a factor of 1.5, and unit 16 lands on pixel 24.
    g.ScaleTransform(static_cast<gp::REAL>(size) / 16, static_cast<gp::REAL>(size) / 16);
    GdiPlusCanvas canvas(g);
    ui::DrawGlyph(index, canvas);
  }
  gp::BitmapData data;
  gp::Rect all(0, 0, size, size);
  // This format holds straight alpha, in memory as blue, green, red, alpha. That is the order of
  // Picture::bgra, and DrawPicture does the premultiplying.
  if (bitmap.LockBits(&all, gp::ImageLockModeRead, PixelFormat32bppARGB, &data) != gp::Ok) return picture;
  picture.width = size;
  picture.height = size;
  picture.bgra.resize(static_cast<std::size_t>(size) * size * 4);
  // Copied row by row because the bitmap's rows are Stride bytes apart, while those of the Picture
  // follow each other without gaps.
  for (int y = 0; y < size; ++y) {
    std::memcpy(picture.bgra.data() + static_cast<std::size_t>(y) * size * 4,
                static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                static_cast<std::size_t>(size) * 4);
  }
  bitmap.UnlockBits(&data);
  return picture;
}

Picture DefectiveCdPicture() {
  StartGdiPlus();
  // Drawn at 100 % whatever the screen; any scaling is left to whoever draws the picture.
  constexpr int kWidth = 248, kHeight = 369;
  gp::Bitmap bitmap(kWidth, kHeight, PixelFormat32bppARGB);
  {
    gp::Graphics g(&bitmap);
    g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    gp::LinearGradientBrush sky(gp::Point(0, 0), gp::Point(0, kHeight), gp::Color(255, 232, 214, 178),
                                gp::Color(255, 250, 239, 216));
    g.FillRectangle(&sky, 0, 0, kWidth, kHeight);
    gp::GraphicsPath disc;
    disc.AddEllipse(20, 40, 200, 200);
    gp::PathGradientBrush shine(&disc);
    shine.SetCenterPoint(gp::PointF(120, 140));
    const gp::Color colours[] = {gp::Color(255, 150, 160, 190), gp::Color(255, 190, 200, 225),
                                 gp::Color(255, 235, 235, 245)};
    // In a path gradient position 0 is the edge and 1 the centre, so the disc brightens from its
    // rim inwards.
    gp::REAL positions[] = {0.0F, 0.4F, 1.0F};
    shine.SetInterpolationColors(colours, positions, 3);
    g.FillPath(&shine, &disc);
    gp::Pen rim(gp::Color(255, 110, 110, 130), 2);
    g.DrawPath(&rim, &disc);
    // The hole has the gradient's bottom colour, not the one behind the disc. Its box is centred
    // like the disc: 104 + 16 = 120 and 124 + 16 = 140.
    gp::SolidBrush hole(gp::Color(255, 250, 239, 216));
    g.FillEllipse(&hole, 104, 124, 32, 32);
    g.DrawEllipse(&rim, 104, 124, 32, 32);
    const gp::PointF crack[] = {{60, 62}, {95, 110}, {82, 128}, {130, 175}, {118, 196}, {168, 236}};
    gp::Pen red(gp::Color(255, 170, 30, 30), 4);
    red.SetLineCap(gp::LineCapRound, gp::LineCapRound, gp::DashCapRound);
    // Round joins keep the sharp turns of the crack from growing pointed spikes.
    red.SetLineJoin(gp::LineJoinRound);
    g.DrawLines(&red, crack, 6);
  }
  Picture picture;
  gp::BitmapData data;
  gp::Rect all(0, 0, kWidth, kHeight);
  if (bitmap.LockBits(&all, gp::ImageLockModeRead, PixelFormat32bppARGB, &data) != gp::Ok) return picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.bgra.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(picture.bgra.data() + static_cast<std::size_t>(y) * kWidth * 4,
                static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                static_cast<std::size_t>(kWidth) * 4);
  }
  bitmap.UnlockBits(&data);
  return picture;
}

}  // namespace veridon::win32
