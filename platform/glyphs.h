// The small pictures of the windows' commands, described once for every front
// end: each glyph is drawn on a 16 x 16 canvas of the front end's own (Qt's
// painter, GDI+), antialiased and scaled with the screen.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace veridon {

enum GlyphIndex : int {
  glyphInstall = 0,       // a disc with an arrow into it
  glyphSoftware = 1,      // a disc and a hard disk
  glyphDocument = 2,      // a PDF page
  glyphDocumentText = 3,  // a page with lines
  glyphWebPage = 4,       // a page with a globe
  glyphBooklets = 5,      // a stack of booklets
  glyphPrint = 6,         // a printer
  glyphSearch = 7,        // a magnifying glass
  glyphClose = 8,         // a door with an arrow out
  glyphProclamations = 9, // an open book
  glyphOpen = 10,         // an opened folder with a page
  glyphCount = 11,
};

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

// Draws glyph `index` (nothing outside 0 to glyphCount - 1).
void DrawGlyph(int index, GlyphCanvas& canvas);

}  // namespace veridon
