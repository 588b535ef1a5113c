/*
 * Text and font changes both resize the widget to sizeHint() and repaint it; sizeHint() and
 * paintEvent() must agree on the shadow's extra space.
 */
#include "app/widgets/TOvcPictureLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace veridon {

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
  // drawText() takes the baseline as y, not the top: with an ascent of 12 the text goes to (0,
  // 12), its shadow to (2, 14).
  const int baseline = metrics.ascent();
  painter.setPen(kShadowColour);
  painter.drawText(kShadowDepth, baseline + kShadowDepth, text_);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(0, baseline, text_);
}

}  // namespace veridon
