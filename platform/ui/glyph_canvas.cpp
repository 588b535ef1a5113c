/*
 * Draws the program's small glyphs and the picture of the defective-CD window as vector shapes on
 * a GlyphCanvas. DrawGlyph picks a glyph by index and works in a square of 16 units, drawing
 * nothing for an index it does not list; DrawPicture works in the units of SizeOfPicture. Pen and
 * brush stay set until changed, and a later shape covers an earlier one, so the order of the calls
 * is part of each drawing.
 */
#include "platform/ui/glyph_canvas.h"

namespace veridon::ui {
namespace {

constexpr GlyphColour kInk{0x20, 0x20, 0x40};
constexpr GlyphColour kPaper{0xFF, 0xFF, 0xFF};
constexpr GlyphColour kNavy{0x1F, 0x3A, 0x8A};
constexpr GlyphColour kRed{0xC0, 0x20, 0x20};
constexpr GlyphColour kGreen{0x20, 0x90, 0x40};
constexpr GlyphColour kGold{0xD8, 0xA0, 0x20};
constexpr GlyphColour kGrey{0x90, 0x90, 0x98};

// Coordinates end in .5 so that a pen one unit wide, centred on the outline, fills whole units:
// the left edge at 3.5 covers 3 to 4. The ink pen and the fill brush are left set, so a caller
// chooses its own before adding to the page.
void Page(GlyphCanvas& c, GlyphColour fill = kPaper) {
  c.SetPen(kInk, 1);
  c.SetBrush(fill);
  c.Polygon({{3.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {3.5, 14.5}});
  c.Line({10.5, 1.5}, {10.5, 4.5});
  c.Line({10.5, 4.5}, {13.5, 4.5});
}

// Leaves the ink pen and the paper brush set. The hub has a quarter of the radius: 5.5 gives
// 1.375.
void Disc(GlyphCanvas& c, GlyphPoint centre, double radius) {
  c.SetPen(kInk, 1);
  c.SetRadialBrush(centre, radius, {{0, {0xF0, 0xF0, 0xFF}}, {1, {0xA8, 0xB8, 0xD8}}});
  c.Ellipse(centre, radius, radius);
  c.SetBrush(kPaper);
  c.Ellipse(centre, radius / 4, radius / 4);
}

}  // namespace

void DrawGlyph(int index, GlyphCanvas& c) {
  switch (index) {
    case glyphInstall:
      Disc(c, {8, 10}, 5.5);
      // The arrow goes over the disc; its tip at 8.5 stops just above the hub, whose top is 10 -
      // 1.375 = 8.625.
      c.SetPen(kGreen, 2);
      c.Line({8, 0.5}, {8, 6});
      c.SetNoPen();
      c.SetBrush(kGreen);
      c.Polygon({{4.5, 4.5}, {11.5, 4.5}, {8, 8.5}});
      break;
    case glyphSoftware:
      c.SetPen(kInk, 1);
      c.SetBrush(kGrey);
      c.Rect(1.5, 9.5, 13, 5);
      c.SetPen(kGreen, 1);
      c.Point(12, 12);
      // Drawn last, because the disc reaches down to 10.5 and has to cover part of the box's top
      // edge at 9.5.
      Disc(c, {6, 6}, 4.5);
      break;
    case glyphDocument:
      Page(c);
      c.SetNoPen();
      c.SetBrush(kRed);
      c.Rect(2, 8, 9, 5);
      c.SetPen(kPaper, 1);
      c.Text(2, 8, 9, 5, 5, "PDF");
      break;
    case glyphDocumentText:
      Page(c);
      c.SetPen(kNavy, 1);
      for (int y = 6; y <= 12; y += 2) c.Line({5, y + 0.5}, {12, y + 0.5});
      break;
    case glyphWebPage:
      Page(c);
      c.SetPen(kNavy, 1);
      c.SetBrush({0xB0, 0xD0, 0xF0});
      c.Ellipse({8.5, 9.5}, 4, 4);
      c.Line({4.5, 9.5}, {12.5, 9.5});
      c.Ellipse({8.5, 9.5}, 1.8, 4);
      break;
    case glyphBooklets: {
      const GlyphColour covers[] = {kNavy, kRed, kGreen};
      for (int i = 0; i < 3; ++i) {
        c.SetPen(kInk, 1);
        c.SetBrush(covers[i]);
        // Each cover lies 2 units right of and below the one before and hides part of it.
        c.Rect(1.5 + i * 2, 1.5 + i * 2, 9, 10);
      }
      c.SetPen(kGold, 1);
      c.Line({7.5, 8.5}, {12.5, 8.5});
      break;
    }
    case glyphPrint:
      c.SetPen(kInk, 1);
      c.SetBrush(kPaper);
      c.Rect(4.5, 1.5, 7, 5);
      c.SetBrush(kGrey);
      c.RoundedRect(1.5, 5.5, 13, 6, 1);
      c.SetBrush(kPaper);
      c.Rect(4.5, 9.5, 7, 5);
      c.Line({5.5, 11.5}, {10.5, 11.5});
      c.SetPen(kGreen, 1);
      c.Point(12, 7);
      break;
    case glyphSearch:
      c.SetPen(kInk, 1.2);
      c.SetBrush({0xD8, 0xE8, 0xFF});
      c.Ellipse({6.5, 6.5}, 4.5, 4.5);
      c.SetPen({0x70, 0x48, 0x20}, 2.5, true);
      c.Line({10, 10}, {14, 14});
      break;
    case glyphClose:
      c.SetPen(kInk, 1);
      c.SetBrush({0xA0, 0x70, 0x40});
      c.Rect(2.5, 1.5, 7, 13);
      c.SetBrush(kGold);
      c.Ellipse({8, 8}, 0.8, 0.8);
      c.SetPen(kRed, 2);
      c.Line({9, 8}, {14, 8});
      c.SetNoPen();
      c.SetBrush(kRed);
      c.Polygon({{12, 5}, {15.5, 8}, {12, 11}});
      break;
    case glyphProclamations:
      c.SetPen(kInk, 1);
      c.SetBrush(kPaper);
      c.Polygon({{8, 4}, {1.5, 2.5}, {1.5, 12.5}, {8, 14}});
      c.Polygon({{8, 4}, {14.5, 2.5}, {14.5, 12.5}, {8, 14}});
      c.SetPen(kNavy, 1);
      // Three rows (y = 5, 7, 9) dip by 0.7 towards the spine at x = 8: the first runs from (3, 5)
      // to (6.5, 5.7). The casts are needed because braces reject narrowing an int variable to
      // double.
      for (int y = 5; y <= 10; y += 2) {
        c.Line({3, static_cast<double>(y)}, {6.5, y + 0.7});
        c.Line({9.5, y + 0.7}, {13, static_cast<double>(y)});
      }
      break;
    case glyphOpen:
      c.SetPen(kInk, 1);
      c.SetBrush(kGold);
      c.Rect(1.5, 4.5, 12, 9);
      c.SetBrush(kPaper);
      c.Rect(4.5, 1.5, 7, 8);
      c.SetBrush({0xF0, 0xC8, 0x50});
      // The folder's front covers the sheet from 7.5 down, so the sheet seems to stick out of it.
      c.Polygon({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}});
      break;
    case glyphErrorAcrobat:
      c.SetNoPen();
      c.SetBrush({200, 0, 0});
      c.Rect(3, 1, 10, 14);
      c.SetBrush(kPaper);
      c.Rect(5, 4, 6, 1);
      c.Rect(5, 7, 6, 1);
      c.Rect(5, 10, 4, 1);
      break;
    case glyphErrorPrint:
      c.SetNoPen();
      c.SetBrush(kPaper);
      c.Rect(4, 1, 8, 6);
      c.SetBrush({128, 128, 128});
      c.Rect(1, 6, 14, 6);
      c.SetBrush(kPaper);
      c.Rect(4, 10, 8, 5);
      c.SetPen({0, 0, 0}, 1);
      // Without a brush the outlines leave the fills intact. They run half a unit inside the
      // sheets, so the stroke covers each sheet's outermost unit.
      c.SetNoBrush();
      c.Rect(4.5, 1.5, 7, 5);
      c.Rect(4.5, 10.5, 7, 4);
      break;
    case glyphErrorClose:
      c.SetPen({192, 0, 0}, 3, true);
      c.Line({3.5, 3.5}, {12.5, 12.5});
      c.Line({12.5, 3.5}, {3.5, 12.5});
      break;
    default:
      break;
  }
}

PictureSize SizeOfPicture(PictureId picture) {
  if (picture == PictureId::DefectiveCd) return {248, 369};
  return {};
}

// The defective-CD window's picture: a disc with a crack across it, on a
// ground that lightens downwards.
void DrawPicture(PictureId picture, GlyphCanvas& c) {
  if (picture != PictureId::DefectiveCd) return;
  constexpr GlyphColour kGround{250, 239, 216};
  const PictureSize size = SizeOfPicture(picture);
  c.SetNoPen();
  c.SetLinearBrush({0, 0}, {0, static_cast<double>(size.height)}, {{0, {232, 214, 178}}, {1, kGround}});
  c.Rect(0, 0, size.width, size.height);
  const GlyphPoint centre{120, 140};
  c.SetPen({110, 110, 130}, 2);
  c.SetRadialBrush(centre, 100, {{0, {235, 235, 245}}, {0.6, {190, 200, 225}}, {1, {150, 160, 190}}});
  c.Ellipse(centre, 100, 100);
  c.SetBrush(kGround);
  c.Ellipse(centre, 16, 16);
  c.SetPen({170, 30, 30}, 4, true);
  // The crack starts about 98 units from the centre, just inside the rim at 100, and ends about
  // 107 away, beyond it.
  c.Polyline({{60, 62}, {95, 110}, {82, 128}, {130, 175}, {118, 196}, {168, 236}});
}

}  // namespace veridon::ui
