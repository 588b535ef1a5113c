// Small pieces the windows are built from, laid out by hand in pixels.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class QWidget;

namespace veridon {

// A font of a family at a size in pixels.
QFont PixelFont(const QString& family, int pixels);

// A push button: named, placed, with its icon; it never becomes a dialog's
// default button, so Enter does not press it unasked.
QPushButton* MakePushButton(QWidget* parent, const QString& name, const QRect& geometry, const QIcon& icon);

// A push button for an action: the action's icon, and its caption, enabled
// state and execution through BindButton.
QPushButton* MakeActionButton(QWidget* parent, const QString& name, const QRect& geometry, QAction& action);

// A label for a paragraph of plain text, wrapped and set from the top left.
QLabel* MakeTextLabel(QWidget* parent, const QString& name, const QRect& geometry);

}  // namespace veridon
