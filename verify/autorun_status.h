// The progress window: a small borderless, partly transparent window in the
// bottom-left corner of the screen that shows the verification's current step
// and progress while it runs.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <string>

#include "verify/autorun_check.h"

namespace veridon {

// A horizontal progress meter. It stores any value but fills
// min(max(value, 0), 100) per cent of its length in lime green; the rest is
// the window colour, inside a single sunken border. No percentage text.
class TOvcMeter : public QWidget {
  Q_OBJECT

 public:
  explicit TOvcMeter(QWidget* parent = nullptr);
  void SetValue(int value);
  int Value() const { return value_; }
  // The filled width in pixels, inside the border.
  int FilledWidth() const;

  static constexpr int kBorder = 1;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int value_ = 0;
};

class TfrmStatusDialog : public QWidget, public StatusSink {
  Q_OBJECT

 public:
  // Creates the window and shows it (FormCreate).
  explicit TfrmStatusDialog(QWidget* parent = nullptr);
  // Stops being the program's StatusDialog() if it was.
  ~TfrmStatusDialog() override;

  // StatusSink: both run on the main thread.
  void UpdateStatus(const std::u16string& text, std::int32_t percent) override;
  void HideStatusDialog() override;

  static constexpr int kClientWidth = 312;
  static constexpr int kClientHeight = 61;
  static constexpr int kInnerBorder = 2;

  QLabel* Hinweis = nullptr;
  TOvcMeter* Fortschritt = nullptr;

 private:
  void FormCreate();

  QWidget* client_ = nullptr;
};

}  // namespace veridon
