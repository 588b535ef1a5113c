// The pictures of platform/ui/glyphs.h described once for every toolkit: the
// glyphs, each drawn on a 16 x 16 canvas of the toolkit's own (GDI+ on
// Windows), antialiased and scaled with the screen, and the larger pictures
// of the windows (PictureId), drawn at their size at 100 %.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/glyphs.h"
#include "platform/ui/look.h"

namespace veridon::ui {

using GlyphColour = Rgb;
struct GlyphPoint {
  double x = 0, y = 0;
};
// A colour at a place of a gradient: 0 its start (the centre of a radial
// one), 1 its end.
struct GradientStop {
  double at = 0;
  GlyphColour colour;
};

// What a picture is drawn with, in the picture's own coordinates.
class GlyphCanvas {
 public:
  virtual ~GlyphCanvas() = default;
  // round: round caps and joins (else square caps, bevelled joins).
  virtual void SetPen(GlyphColour colour, double width, bool round = false) = 0;
  virtual void SetNoPen() = 0;
  virtual void SetBrush(GlyphColour colour) = 0;
  virtual void SetNoBrush() = 0;
  // A linear gradient along the line from `from` to `to`, constant across it.
  virtual void SetLinearBrush(GlyphPoint from, GlyphPoint to, const std::vector<GradientStop>& stops) = 0;
  // A radial gradient from the centre (0) to the radius (1).
  virtual void SetRadialBrush(GlyphPoint centre, double radius, const std::vector<GradientStop>& stops) = 0;
  virtual void Line(GlyphPoint from, GlyphPoint to) = 0;
  // An open line through the points, in the pen; never filled.
  virtual void Polyline(const std::vector<GlyphPoint>& points) = 0;
  virtual void Point(int x, int y) = 0;  // one pixel in the pen's colour
  // The shapes below are filled with the brush, then outlined with the pen.
  virtual void Rect(double x, double y, double w, double h) = 0;
  virtual void RoundedRect(double x, double y, double w, double h, double radius) = 0;
  virtual void Ellipse(GlyphPoint centre, double rx, double ry) = 0;
  virtual void Polygon(const std::vector<GlyphPoint>& points) = 0;
  // Bold text of `pixels` height centred in the rectangle, in the pen's colour.
  virtual void Text(double x, double y, double w, double h, int pixels, std::string_view text) = 0;
};

// Draws glyph `index`, a GlyphId (nothing outside 0 to glyphCount - 1).
void DrawGlyph(int index, GlyphCanvas& canvas);

struct PictureSize {
  int width = 0, height = 0;
};
// A picture's size at 100 % (0 x 0 for PictureId::None and for the
// background, which is a JPEG picture, not drawn).
PictureSize SizeOfPicture(PictureId picture);
// Draws a picture of SizeOfPicture on a canvas of that size.
void DrawPicture(PictureId picture, GlyphCanvas& canvas);

}  // namespace veridon::ui
