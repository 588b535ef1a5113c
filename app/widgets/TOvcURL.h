// A link label: navy and underlined, a hand cursor, red while the mouse is
// over it; a click with the left button emits clicked().
#pragma once

#include <QColor>
#include <QLabel>

namespace veridon {

class TOvcURL : public QLabel {
  Q_OBJECT
 public:
  static inline const QColor kColour{0x00, 0x00, 0x80};         // navy
  static inline const QColor kHighlightColour{0xFF, 0x00, 0x00};  // red

  explicit TOvcURL(const QString& caption, QWidget* parent = nullptr);

  bool Hovered() const { return hovered_; }

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHovered(bool hovered);

  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace veridon
