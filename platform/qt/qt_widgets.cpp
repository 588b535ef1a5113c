#include "platform/qt/qt_widgets.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

#include <algorithm>

#include "platform/ui/glyphs.h"

namespace veridon::qt {

namespace {

constexpr int kDefectiveCdWidth = 248;
constexpr int kDefectiveCdHeight = 369;


const QColor kInk(0x20, 0x20, 0x40);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kNavy(0x1F, 0x3A, 0x8A);
const QColor kRed(0xC0, 0x20, 0x20);
const QColor kGreen(0x20, 0x90, 0x40);
const QColor kGold(0xD8, 0xA0, 0x20);
const QColor kGrey(0x90, 0x90, 0x98);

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
    case ui::glyphInstall: {
      Disc(p, {8, 10}, 5.5);
      p.setPen(QPen(kGreen, 2));
      p.drawLine(QPointF(8, 0.5), QPointF(8, 6));
      p.setPen(Qt::NoPen);
      p.setBrush(kGreen);
      p.drawPolygon(QPolygonF({{4.5, 4.5}, {11.5, 4.5}, {8, 8.5}}));
      break;
    }
    case ui::glyphSoftware: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kGrey);
      p.drawRect(QRectF(1.5, 9.5, 13, 5));
      p.setPen(kGreen);
      p.drawPoint(12, 12);
      Disc(p, {6, 6}, 4.5);
      break;
    }
    case ui::glyphDocument: {
      Page(p);
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawRect(QRectF(2, 8, 9, 5));
      p.setPen(kPaper);
      QFont small("Sans");
      small.setPixelSize(5);
      small.setBold(true);
      p.setFont(small);
      p.drawText(QRectF(2, 8, 9, 5), Qt::AlignCenter, "PDF");
      break;
    }
    case ui::glyphDocumentText: {
      Page(p);
      p.setPen(QPen(kNavy, 1));
      for (int y = 6; y <= 12; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(12, y + 0.5));
      break;
    }
    case ui::glyphWebPage: {
      Page(p);
      p.setPen(QPen(kNavy, 1));
      p.setBrush(QColor(0xB0, 0xD0, 0xF0));
      p.drawEllipse(QPointF(8.5, 9.5), 4, 4);
      p.drawLine(QPointF(4.5, 9.5), QPointF(12.5, 9.5));
      p.drawEllipse(QPointF(8.5, 9.5), 1.8, 4);
      break;
    }
    case ui::glyphBooklets: {
      const QColor covers[] = {kNavy, kRed, kGreen};
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(covers[i]);
        p.drawRect(QRectF(1.5 + i * 2, 1.5 + i * 2, 9, 10));
      }
      p.setPen(kGold);
      p.drawLine(QPointF(7.5, 8.5), QPointF(12.5, 8.5));
      break;
    }
    case ui::glyphPrint: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(kGrey);
      p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 9.5, 7, 5));
      p.setPen(kInk);
      p.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 11.5));
      p.setPen(kGreen);
      p.drawPoint(12, 7);
      break;
    }
    case ui::glyphSearch: {
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(0xD8, 0xE8, 0xFF));
      p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
      p.setPen(QPen(QColor(0x70, 0x48, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10, 10), QPointF(14, 14));
      break;
    }
    case ui::glyphClose: {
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
    case ui::glyphProclamations: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      p.drawPolygon(QPolygonF({{8, 4}, {1.5, 2.5}, {1.5, 12.5}, {8, 14}}));
      p.drawPolygon(QPolygonF({{8, 4}, {14.5, 2.5}, {14.5, 12.5}, {8, 14}}));
      p.setPen(kNavy);
      for (int y = 5; y <= 10; y += 2) {
        p.drawLine(QPointF(3, y), QPointF(6.5, y + 0.7));
        p.drawLine(QPointF(9.5, y + 0.7), QPointF(13, y));
      }
      break;
    }
    case ui::glyphOpen: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kGold);
      p.drawRect(QRectF(1.5, 4.5, 12, 9));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 8));
      p.setBrush(QColor(0xF0, 0xC8, 0x50));
      p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
      break;
    }
    default: break;
  }
}


void DrawErrorGlyph(QPainter& p, int glyph) {
  switch (glyph) {
    case ui::glyphErrorAcrobat:  // a red document with a fold
      p.fillRect(3, 1, 10, 14, QColor(200, 0, 0));
      p.fillRect(5, 4, 6, 1, Qt::white);
      p.fillRect(5, 7, 6, 1, Qt::white);
      p.fillRect(5, 10, 4, 1, Qt::white);
      break;
    case ui::glyphErrorPrint:  // a printer with a sheet
      p.fillRect(4, 1, 8, 6, Qt::white);
      p.setPen(Qt::black);
      p.drawRect(4, 1, 7, 5);
      p.fillRect(1, 6, 14, 6, QColor(128, 128, 128));
      p.fillRect(4, 10, 8, 5, Qt::white);
      p.drawRect(4, 10, 7, 4);
      break;
    case ui::glyphErrorClose:  // a red cross
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(192, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(3, 3, 12, 12);
      p.drawLine(12, 3, 3, 12);
      break;
    default: break;
  }
}

QPixmap DefectiveCdPicture() {
  QPixmap pixmap(kDefectiveCdWidth, kDefectiveCdHeight);
  pixmap.fill(QColor(250, 239, 216));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kDefectiveCdHeight);
  sky.setColorAt(0, QColor(232, 214, 178));
  sky.setColorAt(1, QColor(250, 239, 216));
  p.fillRect(pixmap.rect(), sky);
  const QPointF centre(120, 140);
  QRadialGradient disc(centre, 100);
  disc.setColorAt(0.0, QColor(235, 235, 245));
  disc.setColorAt(0.6, QColor(190, 200, 225));
  disc.setColorAt(1.0, QColor(150, 160, 190));
  p.setPen(QPen(QColor(110, 110, 130), 2));
  p.setBrush(disc);
  p.drawEllipse(centre, 100, 100);
  p.setBrush(QColor(250, 239, 216));
  p.drawEllipse(centre, 16, 16);
  QPainterPath crack;
  crack.moveTo(60, 62);
  crack.lineTo(95, 110);
  crack.lineTo(82, 128);
  crack.lineTo(130, 175);
  crack.lineTo(118, 196);
  crack.lineTo(168, 236);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(170, 30, 30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(crack);
  return pixmap;
}

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

QImage DrawGlyph(int glyph) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (glyph >= ui::glyphErrorAcrobat) {
    DrawErrorGlyph(painter, glyph);
  } else {
    painter.setRenderHint(QPainter::Antialiasing);
    DrawInto(painter, glyph);
  }
  painter.end();
  return image;
}

QIcon GlyphIcon(int glyph) { return QIcon(QPixmap::fromImage(DrawGlyph(glyph))); }

QPixmap DrawPicture(int picture) {
  if (picture == static_cast<int>(ui::PictureId::DefectiveCd)) return DefectiveCdPicture();
  return {};
}

// ------------------------------------------------------------------- TOvcURL

TOvcURL::TOvcURL(QWidget* parent) : QLabel(parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  SetHovered(false);
  adjustSize();
}

void TOvcURL::SetHovered(bool hovered) {
  hovered_ = hovered;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, hovered ? kHighlightColour : kColour);
  setPalette(colours);
}

void TOvcURL::enterEvent(QEnterEvent* event) {
  SetHovered(true);
  QLabel::enterEvent(event);
}

void TOvcURL::leaveEvent(QEvent* event) {
  SetHovered(false);
  QLabel::leaveEvent(event);
}

void TOvcURL::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TOvcURL::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}


// ---------------------------------------------------------- TOvcPictureLabel

TOvcPictureLabel::TOvcPictureLabel(QWidget* parent) : QWidget(parent) {}

void TOvcPictureLabel::setText(const QString& text) {
  text_ = text;
  resize(sizeHint());
  update();
}

void TOvcPictureLabel::setFont(const QFont& font) {
  QWidget::setFont(font);
  resize(sizeHint());
  update();
}

QSize TOvcPictureLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text_) + kShadowDepth, metrics.height() + kShadowDepth};
}

void TOvcPictureLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const QFontMetrics metrics(font());
  const int baseline = metrics.ascent();
  painter.setPen(kShadowColour);
  painter.drawText(kShadowDepth, baseline + kShadowDepth, text_);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(0, baseline, text_);
}


// ------------------------------------------------------------------ TListBox

TListBox::TListBox(int itemHeight, QWidget* parent) : QListWidget(parent), itemHeight_(itemHeight) {
  setItemDelegate(new FixedHeightDelegate(itemHeight, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int TListBox::ItemIndex() const {
  const auto selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.front());
}

void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
    clearSelection();
    setCurrentRow(-1);
    return;
  }
  setCurrentRow(index);
}


// ----------------------------------------------------------------- TOvcMeter

TOvcMeter::TOvcMeter(QWidget* parent) : QWidget(parent) {}

void TOvcMeter::SetValue(int value) {
  if (value == value_) return;
  value_ = value;
  update();
}

int TOvcMeter::FilledWidth() const {
  const int inner = std::max(0, width() - 2 * kBorder);
  const int percent = std::clamp(value_, 0, 100);
  return inner * percent / 100;
}

void TOvcMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
  painter.fillRect(inner, palette().color(QPalette::Base));
  const int filled = FilledWidth();
  if (filled > 0) painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0, 255, 0));
  // Single border with a 3-D look: darker at the top left, lighter at the bottom right.
  qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, kBorder);
}

// --------------------------------------------------------------- TSeamButton

TSeamButton::TSeamButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TSeamButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    if (isEnabled()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace veridon::qt
