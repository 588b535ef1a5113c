/*
 * Hovering recolours the label through its palette, while a press and a release together make a
 * click. The two states are independent: leaving the label ends the hover but keeps the press.
 */
#include "app/widgets/TOvcURL.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace veridon {

TOvcURL::TOvcURL(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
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
  // Pressing another button cancels a pending left click.
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TOvcURL::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the label is no click, so dragging off it cancels.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  // Emitted last, when pressed_ is already reset.
  if (click) emit clicked();
}

}  // namespace veridon
