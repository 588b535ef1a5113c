/*
 * Paints the command pictures from vector shapes on transparent 16 by 16 images. MakeImageList
 * asks DrawGlyph for each index in turn, DrawGlyph prepares an antialiased painter, and DrawInto
 * chooses the shapes, with Page and Disc as shared bases. A picture's position in the list is its
 * GlyphIndex value, which actions pass as imageIndex. Later shapes cover earlier ones, and pen and
 * brush carry over from one shape to the next, so the order of the drawing calls matters.
 */
#include "app/widgets/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace veridon {

namespace {

const QColor kInk(0x20, 0x20, 0x40);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kNavy(0x1F, 0x3A, 0x8A);
const QColor kRed(0xC0, 0x20, 0x20);
const QColor kGreen(0x20, 0x90, 0x40);
const QColor kGold(0xD8, 0xA0, 0x20);
const QColor kGrey(0x90, 0x90, 0x98);

// Half coordinates keep a 1-pixel line sharp under antialiasing: the left edge at 3.5 fills the
// column from 3 to 4, while a line at 3 would blur over two columns. The outline cuts the top
// right corner and the last two lines draw its fold. The ink pen and the fill brush stay set
// afterwards.
void Page(QPainter& p, const QColor& fill = kPaper) {
  QPainterPath page;
  page.moveTo(3.5, 1.5);
  page.lineTo(10.5, 1.5);
  page.lineTo(13.5, 4.5);
  page.lineTo(13.5, 14.5);
  page.lineTo(3.5, 14.5);
  page.closeSubpath();
  p.setPen(QPen(kInk, 1));
  p.setBrush(fill);
  p.drawPath(page);
  p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
  p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
}

// The hole has a quarter of the disc's radius, so 5.5 gives 1.375. The ink pen and the paper brush
// stay set for the caller.
void Disc(QPainter& p, QPointF centre, qreal radius) {
  p.setPen(QPen(kInk, 1));
  QRadialGradient shine(centre, radius);
  shine.setColorAt(0, QColor(0xF0, 0xF0, 0xFF));
  shine.setColorAt(1, QColor(0xA8, 0xB8, 0xD8));
  p.setBrush(shine);
  p.drawEllipse(centre, radius, radius);
  p.setBrush(kPaper);
  p.drawEllipse(centre, radius / 4, radius / 4);
}

void DrawInto(QPainter& p, int index) {
  switch (index) {
    case glyphInstall: {
      Disc(p, {8, 10}, 5.5);
      p.setPen(QPen(kGreen, 2));
      p.drawLine(QPointF(8, 0.5), QPointF(8, 6));
      p.setPen(Qt::NoPen);
      p.setBrush(kGreen);
      // The head starts at 4.5, above the shaft's end at 6, so the two join without a gap.
      p.drawPolygon(QPolygonF({{4.5, 4.5}, {11.5, 4.5}, {8, 8.5}}));
      break;
    }
    case glyphSoftware: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kGrey);
      p.drawRect(QRectF(1.5, 9.5, 13, 5));
      p.setPen(kGreen);
      p.drawPoint(12, 12);
      // Drawn after the drive: the disc reaches down to 10.5 and so overlaps the drive's top edge
      // at 9.5.
      Disc(p, {6, 6}, 4.5);
      break;
    }
    case glyphDocument: {
      Page(p);
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      // The band starts at 2, left of the page's edge at 3.5, so it sticks out like a label.
      p.drawRect(QRectF(2, 8, 9, 5));
      p.setPen(kPaper);
      QFont small("Sans");
      small.setPixelSize(5);
      small.setBold(true);
      p.setFont(small);
      p.drawText(QRectF(2, 8, 9, 5), Qt::AlignCenter, "PDF");
      break;
    }
    case glyphDocumentText: {
      Page(p);
      p.setPen(QPen(kNavy, 1));
      // Gives four lines, at 6.5, 8.5, 10.5 and 12.5.
      for (int y = 6; y <= 12; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(12, y + 0.5));
      break;
    }
    case glyphWebPage: {
      Page(p);
      p.setPen(QPen(kNavy, 1));
      p.setBrush(QColor(0xB0, 0xD0, 0xF0));
      p.drawEllipse(QPointF(8.5, 9.5), 4, 4);
      p.drawLine(QPointF(4.5, 9.5), QPointF(12.5, 9.5));
      p.drawEllipse(QPointF(8.5, 9.5), 1.8, 4);
      break;
    }
    case glyphBooklets: {
      const QColor covers[] = {kNavy, kRed, kGreen};
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(covers[i]);
        // Each cover lies 2 pixels further right and down, over the one before; the last, green,
        // spans 5.5 to 14.5 across and carries the gold line.
        p.drawRect(QRectF(1.5 + i * 2, 1.5 + i * 2, 9, 10));
      }
      p.setPen(kGold);
      p.drawLine(QPointF(7.5, 8.5), QPointF(12.5, 8.5));
      break;
    }
    case glyphPrint: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(kGrey);
      // The body covers the lower end of the first sheet, and the second sheet is drawn over the
      // body, so paper seems to go in behind and come out in front.
      p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 9.5, 7, 5));
      p.setPen(kInk);
      p.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 11.5));
      p.setPen(kGreen);
      p.drawPoint(12, 7);
      break;
    }
    case glyphSearch: {
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(0xD8, 0xE8, 0xFF));
      p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
      p.setPen(QPen(QColor(0x70, 0x48, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
      // The rim's lower right point is near (9.7, 9.7), so a handle from (10, 10) touches the
      // lens.
      p.drawLine(QPointF(10, 10), QPointF(14, 14));
      break;
    }
    case glyphClose: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(0xA0, 0x70, 0x40));
      p.drawRect(QRectF(2.5, 1.5, 7, 13));
      p.setBrush(kGold);
      p.drawEllipse(QPointF(8, 8), 0.8, 0.8);
      p.setPen(QPen(kRed, 2));
      p.drawLine(QPointF(9, 8), QPointF(14, 8));
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawPolygon(QPolygonF({{12, 5}, {15.5, 8}, {12, 11}}));
      break;
    }
    case glyphProclamations: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      // The two pages mirror each other about the spine at x = 8, each 6.5 wide.
      p.drawPolygon(QPolygonF({{8, 4}, {1.5, 2.5}, {1.5, 12.5}, {8, 14}}));
      p.drawPolygon(QPolygonF({{8, 4}, {14.5, 2.5}, {14.5, 12.5}, {8, 14}}));
      p.setPen(kNavy);
      // Runs for 5, 7 and 9; the 0.7 slant follows the pages' sloping edges.
      for (int y = 5; y <= 10; y += 2) {
        p.drawLine(QPointF(3, y), QPointF(6.5, y + 0.7));
        p.drawLine(QPointF(9.5, y + 0.7), QPointF(13, y));
      }
      break;
    }
    case glyphOpen: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kGold);
      p.drawRect(QRectF(1.5, 4.5, 12, 9));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 8));
      p.setBrush(QColor(0xF0, 0xC8, 0x50));
      // The front flap comes last and hides the sheet below 7.5, which puts the sheet inside the
      // folder.
      p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
      break;
    }
    default: break;
  }
}

}  // namespace

QImage DrawGlyph(int index) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, so without this the background would be random.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawInto(painter, index);
  // The painter refers to the image and must finish before it is returned.
  painter.end();
  return image;
}

QList<QIcon> MakeImageList() {
  QList<QIcon> images;
  // QPixmap needs the GUI application object to exist first. Indexes must stay without gaps below
  // glyphCount to match list positions.
  for (int i = 0; i < glyphCount; ++i) images.append(QIcon(QPixmap::fromImage(DrawGlyph(i))));
  return images;
}

}  // namespace veridon
