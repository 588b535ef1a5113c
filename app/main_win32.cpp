// The program veridon.exe: the start menu of the CD on Windows. Started with
// the CD root as its current directory (autorun, Explorer), or from another
// folder with the program on the CD; no command line, no configuration. The
// windows are the same as on Linux, built by the Win32 toolkit.
#include <cstdint>

#include "app/autorun_main.h"
#include "app/program.h"
#include "platform/cdpath.h"
#include "platform/instance.h"
#include "platform/win32/win32_program.h"
#include "platform/win32/win32_toolkit.h"

int main() {
  veridon::EnterCdRoot();
  // One menu per disc: a second start (a double click on the drive, autorun
  // and a click) brings the running menu's window to the front and ends.
  veridon::TDiscClaim disc(veridon::CurrentFolder());
  if (!disc.Held()) return 0;
  veridon::InitialiseUnits();
  veridon::win32::InstallWin32Platform(veridon::kApplicationTitle);
  return veridon::RunProgram([&disc](veridon::ui::Form& mainWindow) {
    disc.Announce(reinterpret_cast<std::uintptr_t>(veridon::win32::NativeWindow(mainWindow)), {});
  });
}
