// The program veridon.exe: the start menu of the CD on Windows. Started with
// the CD root as its current directory (autorun, Explorer); no command line,
// no configuration. The windows are the same as on Linux, built by the Win32
// toolkit.
#include "app/autorun_main.h"
#include "app/program.h"
#include "platform/win32/win32_program.h"

int main() {
  veridon::InitialiseUnits();
  veridon::win32::InstallWin32Platform(veridon::kApplicationTitle);
  return veridon::RunProgram();
}
