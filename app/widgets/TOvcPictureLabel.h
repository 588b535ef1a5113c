// A title label drawn with a shadow: the text once in the shadow colour,
// moved down and right by the shadow depth, and once in the label's own
// colour on top. The label sizes itself to its text.
#pragma once

#include <QColor>
#include <QWidget>

namespace veridon {

class TOvcPictureLabel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShadowDepth = 2;
  static inline const QColor kShadowColour{0x80, 0x80, 0x80};

  explicit TOvcPictureLabel(QWidget* parent = nullptr);

  // Sets the text and resizes the label to fit it.
  void setText(const QString& text);
  QString text() const { return text_; }
  void setFont(const QFont& font);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace veridon
