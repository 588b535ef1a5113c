// The progress window: a small borderless, partly transparent window in the
// bottom-left corner of the screen that shows the verification's current step
// and progress while it runs. Its layout is data (Layout()), built by the
// window seam.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "verify/autorun_check.h"

namespace veridon {

class TfrmStatusDialog : public StatusSink {
 public:
  static constexpr int kClientWidth = 312;
  static constexpr int kClientHeight = 61;
  static constexpr int kInnerBorder = 2;

  static ui::FormDesc Layout();

  // Creates the window and shows it (FormCreate). With the main window as
  // owner it stays with it: above it, and with no taskbar button of its own.
  explicit TfrmStatusDialog(ui::Form* owner = nullptr);
  // Stops being the program's StatusDialog() if it was.
  ~TfrmStatusDialog() override;
  TfrmStatusDialog(const TfrmStatusDialog&) = delete;
  TfrmStatusDialog& operator=(const TfrmStatusDialog&) = delete;

  ui::Form& Form() { return *form_; }

  // StatusSink: both run on the main thread.
  void UpdateStatus(const std::u16string& text, std::int32_t percent) override;
  void HideStatusDialog() override;

  ui::Label* Hinweis = nullptr;      // Hinweis: notice; the current step
  ui::Meter* Fortschritt = nullptr;  // Fortschritt: progress; the percentage done

 private:
  void FormCreate();

  std::unique_ptr<ui::Form> form_;
};

}  // namespace veridon
