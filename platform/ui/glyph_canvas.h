// The glyphs of platform/ui/glyphs.h described once for every toolkit: each
// is drawn on a 16 x 16 canvas of the toolkit's own (GDI+ on Windows),
// antialiased and scaled with the screen.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/glyphs.h"

namespace veridon::ui {


struct GlyphColour {
  std::uint8_t r = 0, g = 0, b = 0;
};
struct GlyphPoint {
  double x = 0, y = 0;
};

// What a glyph is drawn with, in the coordinates of a 16 x 16 picture.
class GlyphCanvas {
 public:
  virtual ~GlyphCanvas() = default;
  virtual void SetPen(GlyphColour colour, double width, bool roundCap = false) = 0;
  virtual void SetNoPen() = 0;
  virtual void SetBrush(GlyphColour colour) = 0;
  virtual void SetNoBrush() = 0;
  // A radial gradient from `inner` at the centre to `outer` at the radius.
  virtual void SetRadialBrush(GlyphPoint centre, double radius, GlyphColour inner, GlyphColour outer) = 0;
  virtual void Line(GlyphPoint from, GlyphPoint to) = 0;
  virtual void Point(int x, int y) = 0;  // one pixel in the pen's colour
  virtual void Rect(double x, double y, double w, double h) = 0;
  virtual void RoundedRect(double x, double y, double w, double h, double radius) = 0;
  virtual void Ellipse(GlyphPoint centre, double rx, double ry) = 0;
  virtual void Polygon(const std::vector<GlyphPoint>& points) = 0;
  // Bold text of `pixels` height centred in the rectangle, in the pen's colour.
  virtual void Text(double x, double y, double w, double h, int pixels, std::string_view text) = 0;
};

// Draws glyph `index`, a GlyphId (nothing outside 0 to glyphCount - 1).
void DrawGlyph(int index, GlyphCanvas& canvas);

}  // namespace veridon::ui
