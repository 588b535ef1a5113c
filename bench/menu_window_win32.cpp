// A floor for veridon.exe's start-up and memory under Wine (bench/run): the
// menu's windows themselves, built from their layouts by the Win32 toolkit
// with the same picture, fonts, resources and DLLs, linked as veridon.exe is,
// started the same way and in the same order (the main window, the progress
// window shown at once, the defective-CD window hidden), but with none of the
// menu's work: no disc claim, no data archive, no verification, no handlers.
// What this program costs over the minimal Win32 window
// (reference_window_win32.cpp) is what the windows as designed cost; the menu
// can come close to it, not below it.
#include "app/autorun_main.h"
#include "bench/menu_windows.h"
#include "platform/ui/toolkit.h"
#include "platform/win32/win32_program.h"

int main() {
  veridon::win32::InstallWin32Platform(veridon::kApplicationTitle);
  const veridon::bench::MenuWindows windows = veridon::bench::ShowMenuWindows(veridon::ui::GetToolkit());
  return veridon::ui::GetToolkit().RunMessageLoop();
}
