// The Qt widgets behind the window seam's controls where Qt has none of its
// own: the link label, the shadowed title label, the list box with a fixed
// line height, the progress meter and the push button that Enter clicks.
#pragma once

#include <QColor>
#include <QFrame>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QItemSelection>
#include <QListView>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/look.h"

namespace veridon::qt {

// A colour of the windows' own look (platform/ui/look.h).
inline QColor ToQColor(ui::Rgb c) { return QColor(c.r, c.g, c.b); }

// A font of a family at a size in pixels.
QFont PixelFont(const QString& family, int pixels);

// Whether the desktop's colours are light text on a dark ground (a dark or
// high-contrast theme): the windows then draw every text in the system's
// colour pairs and leave out their fixed colours, the title's shadow and the
// pictures behind text.
bool SystemColoursInForce();

// The 16 x 16 picture of a glyph (ui::GlyphId); a blank one for an unknown id.
QImage DrawGlyph(int glyph);
QIcon GlyphIcon(int glyph);

// The larger pictures (ui::PictureId); a null pixmap for none.
QPixmap DrawPicture(int picture);

// A link label: navy and underlined, a hand cursor, red while the mouse is
// over it; a click with the left button emits clicked(). Made a tab stop
// (SetTabStop), it draws a dotted focus rectangle while it has the focus, and
// Enter or Space emits clicked() too.
class TOvcURL : public QLabel {
  Q_OBJECT
 public:
  explicit TOvcURL(QWidget* parent = nullptr);
  bool Hovered() const { return hovered_; }
  // Reached by Tab (never by a click, which leaves the focus where it was).
  void SetTabStop();
  // Opens it as a click does (a screen reader's action).
  void Open() { emit clicked(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHovered(bool hovered);
  bool hovered_ = false;
  bool pressed_ = false;
};

// A panel that holds other controls (a plain frame, a pane to a screen reader).
class TPanel : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
};

// A title label drawn with a shadow: the text once in the shadow colour,
// moved down and right by the shadow depth, and once in the label's own
// colour on top. The label sizes itself to its text.
class TOvcPictureLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TOvcPictureLabel(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  void setFont(const QFont& font);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class AnsiLineModel;

// A list box of text lines with a fixed line height, one line selected at a
// time; Enter on the selected line emits enterPressed(). Focused with no line
// selected, it shows the focus round its first line (the view makes that
// line current, unselected), and the first Down, Up, Home or Page Up selects
// that line instead of moving on from it. The lines stay in their
// Windows-1252 bytes, one after the other in a single buffer; a line becomes a
// QString only while the view asks for it (the rows it draws), so that a list
// of thousands of result lines costs little more than their text.
class TListBox : public QListView {
  Q_OBJECT
 public:
  explicit TListBox(int itemHeight, QWidget* parent = nullptr);
  int ItemHeight() const { return itemHeight_; }
  void Clear();
  void AddLine(std::string_view ansi);
  int Count() const;
  std::string Line(int index) const;  // empty outside [0, Count())
  int ItemIndex() const;  // -1 when none is selected
  void SetItemIndex(int index);

 signals:
  // The selection changed, by the user or by the calls above.
  void itemSelectionChanged();
  // Enter while a line is selected.
  void enterPressed();

 protected:
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int itemHeight_;
  AnsiLineModel* lines_;
};

// A horizontal progress meter. It stores any value but fills
// min(max(value, 0), 100) per cent of its length in lime green; the rest is
// the window colour, inside a single sunken border. No percentage text.
class TOvcMeter : public QWidget {
  Q_OBJECT
 public:
  explicit TOvcMeter(QWidget* parent = nullptr);
  void SetValue(int value);
  int Value() const { return value_; }
  int FilledWidth() const;  // inside the border

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int value_ = 0;
};

// A push button that Enter clicks as Space does while it has the focus, and
// that never becomes a dialog's default button.
class TSeamButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TSeamButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace veridon::qt
