// The defective-CD window: tells the reader that the CD failed its
// verification and offers to print an order form for a new copy, to install
// Adobe Reader from the CD, or to close the program. Created hidden; the main
// window's timer shows it once InstallationFailed is set. Its layout is data
// (Layout()), built by the window seam.
#pragma once

#include <memory>

#include "platform/ui/controls.h"

namespace veridon {

class TfrmError {
 public:
  static constexpr int kClientWidth = 775;
  static constexpr int kClientHeight = 446;

  static ui::FormDesc Layout();

  TfrmError();
  ~TfrmError();
  TfrmError(const TfrmError&) = delete;
  TfrmError& operator=(const TfrmError&) = delete;

  ui::Form& Form() { return *form_; }

  ui::Label* TntLabel1 = nullptr;    // the heading
  ui::Picture* Image1 = nullptr;     // the picture of the broken disc
  ui::Label* Information = nullptr;  // the message: defective CD, the rights holder, ordering a new copy
  ui::Label* txtProblems = nullptr;  // the note that the order form needs Adobe Reader
  ui::PushButton* btnAcrobat = nullptr;
  ui::PushButton* btnPrint = nullptr;
  ui::PushButton* btnClose = nullptr;

  void FormCreate();
  void btnCloseClick();
  void btnPrintClick();
  void btnAcrobatClick();

 private:
  std::unique_ptr<ui::Form> form_;
};

}  // namespace veridon
