// The menu's three windows as the floor programs (menu_window.cpp for Qt,
// menu_window_win32.cpp for Win32) build them: from the windows' own layouts,
// in the menu's order (app/program.cpp): the main window, the progress window
// owned by it and shown at once, the defective-CD window hidden; then the
// main window shown. No handlers, no work behind them.
#pragma once

#include <memory>

#include "app/autorun_main.h"
#include "platform/ui/toolkit.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon::bench {

struct MenuWindows {
  std::unique_ptr<ui::Form> main;
  std::unique_ptr<ui::Form> progress;
  std::unique_ptr<ui::Form> error;
};

inline MenuWindows ShowMenuWindows(ui::Toolkit& toolkit) {
  MenuWindows windows;
  windows.main = toolkit.CreateForm(TfrmMain::Layout(), nullptr);
  windows.progress = toolkit.CreateForm(TfrmStatusDialog::Layout(), windows.main.get());
  windows.progress->Show();
  windows.error = toolkit.CreateForm(TfrmError::Layout(), nullptr);
  windows.main->Show();
  return windows;
}

}  // namespace veridon::bench
