/*
 * Creates Qt widgets with fixed geometry, owned by the parent passed in. MakeActionButton builds
 * on MakePushButton and leaves caption, enabled state and clicks to BindButton.
 */
#include "app/widgets/Controls.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "app/widgets/ActionList.h"

namespace veridon {

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  // Pixels, not points, keep the text in proportion to the pixel layout at any screen resolution
  // setting.
  font.setPixelSize(pixels);
  return font;
}

QPushButton* MakePushButton(QWidget* parent, const QString& name, const QRect& geometry, const QIcon& icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setIcon(icon);
  button->setAutoDefault(false);
  return button;
}

QPushButton* MakeActionButton(QWidget* parent, const QString& name, const QRect& geometry, QAction& action) {
  // The icon is taken once here; BindButton does not follow later icon changes.
  QPushButton* button = MakePushButton(parent, name, geometry, action.icon());
  BindButton(*button, action);
  return button;
}

QLabel* MakeTextLabel(QWidget* parent, const QString& name, const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Otherwise Qt would guess the format and could render text that resembles markup as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace veridon
