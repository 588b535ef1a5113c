/*
 * Renders glyphs and window pictures off screen with GDI+ and hands them back as plain BGRA
 * pixels. Both entry points take the same path: start GDI+, make a 32-bit bitmap with alpha, wrap
 * its Graphics in a GdiPlusCanvas and pass that to the shared drawing code, which calls back into
 * the canvas. The canvas keeps a current pen and brush between those calls, so the order of the
 * set and draw calls decides the result. The Graphics must be gone before PixelsOf locks the
 * bitmap to copy it.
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
using ui::GradientStop;

// Opaque: transparency in a finished picture comes from pixels left undrawn and from smoothed
// edges.
gp::Color ColourOf(GlyphColour c) { return gp::Color(255, c.r, c.g, c.b); }

// GDI+ starts once for the process and stays up until it ends.
void StartGdiPlus() {
  // The static's initialiser runs once, at the first call. The token is dropped, because nothing
  // shuts GDI+ down again.
  static const bool started = [] {
    gp::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return gp::GdiplusStartup(&token, &input, nullptr) == gp::Ok;
  }();
  (void)started;
}

// A null pen_ or brush_ means "no outline" or "no fill", and the shapes test for it before they
// draw. The canvas holds a reference to the Graphics, which must outlive it.
class GdiPlusCanvas : public GlyphCanvas {
 public:
  explicit GdiPlusCanvas(gp::Graphics& g) : g_(g) {}

  // Builds a new pen instead of changing the old one, so the round caps and joins of an earlier
  // call do not carry over.
  void SetPen(GlyphColour colour, double width, bool round) override {
    pen_ = std::make_unique<gp::Pen>(ColourOf(colour), static_cast<gp::REAL>(width));
    if (round) {
      pen_->SetLineCap(gp::LineCapRound, gp::LineCapRound, gp::DashCapRound);
      pen_->SetLineJoin(gp::LineJoinRound);
    }
    penColour_ = colour;
  }
  // penColour_ stays as it was, since Point and Text draw with it even when there is no pen.
  void SetNoPen() override { pen_.reset(); }
  void SetBrush(GlyphColour colour) override { brush_ = std::make_unique<gp::SolidBrush>(ColourOf(colour)); }
  void SetNoBrush() override { brush_.reset(); }
  void SetLinearBrush(GlyphPoint from, GlyphPoint to, const std::vector<GradientStop>& stops) override {
    // Without stops the previous brush stays in use.
    if (stops.empty()) return;
    auto brush = std::make_unique<gp::LinearGradientBrush>(gp::PointF(F(from.x), F(from.y)), gp::PointF(F(to.x), F(to.y)),
                                                           ColourOf(stops.front().colour), ColourOf(stops.back().colour));
    if (!TwoEnds(stops)) {
      std::vector<gp::Color> colours;
      std::vector<gp::REAL> positions;
      for (const GradientStop& stop : stops) {
        colours.push_back(ColourOf(stop.colour));
        positions.push_back(F(stop.at));
      }
      // GDI+ accepts these positions only if they start at 0 and end at 1.
      brush->SetInterpolationColors(colours.data(), positions.data(), static_cast<INT>(stops.size()));
    }
    brush_ = std::move(brush);
  }
  // GDI+ runs a path gradient from the path (position 0) to its centre (1),
  // the other way round from the stops.
  void SetRadialBrush(GlyphPoint centre, double radius, const std::vector<GradientStop>& stops) override {
    // As in SetLinearBrush, no stops means no change. The brush covers just the circle: a shape
    // that reaches beyond it is not painted there.
    if (stops.empty()) return;
    gp::GraphicsPath circle;
    circle.AddEllipse(F(centre.x - radius), F(centre.y - radius), F(2 * radius), F(2 * radius));
    auto brush = std::make_unique<gp::PathGradientBrush>(&circle);
    brush->SetCenterPoint(gp::PointF(F(centre.x), F(centre.y)));
    if (TwoEnds(stops)) {
      brush->SetCenterColor(ColourOf(stops.front().colour));
      gp::Color surround = ColourOf(stops.back().colour);
      // One surround colour serves the whole rim; the call takes the count by pointer because it
      // also writes it back.
      INT count = 1;
      brush->SetSurroundColors(&surround, &count);
    } else {
      std::vector<gp::Color> colours;
      std::vector<gp::REAL> positions;
      // Walked backwards so that the turned positions still rise: stops at 0, 0.3 and 1 become 0,
      // 0.7 and 1, with the colours in reverse order.
      for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) {
        colours.push_back(ColourOf(stop->colour));
        positions.push_back(F(1 - stop->at));
      }
      brush->SetInterpolationColors(colours.data(), positions.data(), static_cast<INT>(stops.size()));
    }
    brush_ = std::move(brush);
  }
  void Line(GlyphPoint from, GlyphPoint to) override {
    if (pen_) g_.DrawLine(pen_.get(), F(from.x), F(from.y), F(to.x), F(to.y));
  }
  void Polyline(const std::vector<GlyphPoint>& points) override {
    if (!pen_ || points.size() < 2) return;
    std::vector<gp::PointF> pts;
    for (const GlyphPoint& p : points) pts.emplace_back(F(p.x), F(p.y));
    g_.DrawLines(pen_.get(), pts.data(), static_cast<INT>(pts.size()));
  }
  // One unit of the canvas, not of the bitmap: in a glyph scaled to 32 pixels it covers 2 x 2 of
  // them.
  void Point(int x, int y) override {
    gp::SolidBrush dot(ColourOf(penColour_));
    g_.FillRectangle(&dot, static_cast<INT>(x), static_cast<INT>(y), 1, 1);
  }
  void Rect(double x, double y, double w, double h) override {
    if (brush_) g_.FillRectangle(brush_.get(), F(x), F(y), F(w), F(h));
    if (pen_) g_.DrawRectangle(pen_.get(), F(x), F(y), F(w), F(h));
  }
  void RoundedRect(double x, double y, double w, double h, double r) override {
    gp::GraphicsPath path;
    // An arc is given by the box of its full ellipse, hence the diameter. With w = 10 and r = 2
    // the right-hand boxes start at x + 6. Angles run clockwise from the right, so 180 to 270 is
    // the top left corner; GDI+ joins the arcs with the straight sides.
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
    // The path has the default alternate fill mode, so an area that a self-crossing outline
    // encloses twice stays unfilled.
    gp::GraphicsPath path;
    path.AddPolygon(pts.data(), static_cast<INT>(pts.size()));
    Draw(path);
  }
  void Text(double x, double y, double w, double h, int pixels, std::string_view text) override {
    gp::FontFamily family(L"Arial");
    // UnitPixel is still subject to the Graphics' scaling, so the lettering grows with the rest of
    // the glyph.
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
  // A gradient of one colour at each end and none between: GDI+'s own two
  // colours, not interpolation colours.
  static bool TwoEnds(const std::vector<GradientStop>& stops) {
    return stops.size() == 2 && stops.front().at == 0 && stops.back().at == 1;
  }
  void Draw(const gp::GraphicsPath& path) {
    // Fill first, so that the outline lies over the edge of the fill.
    if (brush_) g_.FillPath(brush_.get(), &path);
    if (pen_) g_.DrawPath(pen_.get(), &path);
  }

  gp::Graphics& g_;
  std::unique_ptr<gp::Pen> pen_;
  std::unique_ptr<gp::Brush> brush_;
  GlyphColour penColour_;
};

// The pixels of a bitmap, top row first.
Picture PixelsOf(gp::Bitmap& bitmap, int width, int height) {
  Picture picture;
  gp::BitmapData data;
  gp::Rect all(0, 0, width, height);
  // When the lock fails the picture is still 0 x 0, which DrawPicture skips.
  if (bitmap.LockBits(&all, gp::ImageLockModeRead, PixelFormat32bppARGB, &data) != gp::Ok) return picture;
  picture.width = width;
  picture.height = height;
  picture.bgra.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Copied row by row, because Stride is the bitmap's own row distance: it may exceed width * 4
    // and is signed. The locked format is already B, G, R, A without premultiplication, as Picture
    // wants it.
    std::memcpy(picture.bgra.data() + static_cast<std::size_t>(y) * width * 4,
                static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                static_cast<std::size_t>(width) * 4);
  }
  bitmap.UnlockBits(&data);
  return picture;
}

}  // namespace

Picture GlyphPicture(int index, UINT dpi) {
  StartGdiPlus();
  const int size = Scale(16, dpi);
  gp::Bitmap bitmap(size, size, PixelFormat32bppARGB);
  {
    // Declared before the canvas and inside this block, so the canvas goes first, then the
    // Graphics, and both before the pixels are read.
    gp::Graphics g(&bitmap);
    g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    // Pixel (0, 0) covers 0 to 1 in both directions, as in Qt's painter.
    g.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
    g.SetTextRenderingHint(gp::TextRenderingHintAntiAlias);
    g.Clear(gp::Color(0, 0, 0, 0));
    // Glyphs are drawn in 16 x 16 units whatever the dpi: at 144 dpi the size is 24 and the factor
    // 1.5.
    g.ScaleTransform(static_cast<gp::REAL>(size) / 16, static_cast<gp::REAL>(size) / 16);
    GdiPlusCanvas canvas(g);
    ui::DrawGlyph(index, canvas);
  }
  return PixelsOf(bitmap, size, size);
}

Picture DrawnPicture(ui::PictureId id) {
  StartGdiPlus();
  const ui::PictureSize size = ui::SizeOfPicture(id);
  // A width of 0 marks a picture that is not drawn.
  if (size.width == 0) return {};
  gp::Bitmap bitmap(size.width, size.height, PixelFormat32bppARGB);
  {
    gp::Graphics g(&bitmap);
    g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    // No scaling here, so one canvas unit is one pixel. The pixel offset mode also stays at its
    // default, which puts whole coordinates on pixel centres, unlike in GlyphPicture.
    GdiPlusCanvas canvas(g);
    ui::DrawPicture(id, canvas);
  }
  return PixelsOf(bitmap, size.width, size.height);
}

}  // namespace veridon::win32
