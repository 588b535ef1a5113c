// The program veridon: the start menu of the CD. Started with the CD root as
// its current directory; no command line, no configuration.
#include <fontconfig/fontconfig.h>

#include <QApplication>

#include <memory>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/autorun_main.h"
#include "app/program.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/shell.h"
#include "platform/zip.h"
#include "platform/ui/toolkit.h"

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
  // One memory pool for all threads. glibc gives each new thread a pool of its
  // own, and each keeps pages after its thread has ended (the verification's
  // hash threads, the archive and font threads: about 0.7 MiB for as long as
  // the menu stays open). The menu's threads allocate little, so sharing one
  // pool costs them nothing measurable.
  mallopt(M_ARENA_MAX, 1);
#endif
  // The font configuration (dozens of files to parse) is loaded, and then the
  // main window's background picture decoded, while the units initialise and
  // the toolkit connects to the display; the toolkit's font database, built
  // with the first window, then finds the configuration loaded, and the
  // picture control takes the picture.
  veridon::qt::ClaimBackgroundPicture();
  std::jthread fontConfiguration([] {
    FcInit();
    veridon::qt::DecodeBackgroundPicture();
  });
  veridon::InitialiseUnits();
  // The data archive's directory (one entry per proclamation) is read while
  // the toolkit starts and the windows are built; the main window's
  // FormCreate takes the open archive, or the error, from there.
  veridon::TAbUnZipper::OpenAhead(veridon::TfrmMain::DataArchivePath());

  QApplication application(argc, argv);
  const QString title = QString::fromStdU16String(veridon::AnsiToUtf16(veridon::kApplicationTitle));
  QApplication::setApplicationName(title);
  // No display name: on X11 Qt would add it to every other window's caption
  // ("Error — Veridon"); the error report's title falls back to this name.
  QApplication::setQuitOnLastWindowClosed(false);  // closing TfrmMain ends the program
  veridon::qt::SubstituteWindowsFonts();
  // The platform seam: message boxes, main-thread calls and the termination
  // request through Qt, documents through the desktop's shell.
  veridon::SetDialogs(std::make_unique<veridon::QtDialogs>());
  veridon::SetApplication(std::make_unique<veridon::QtApplication>());
  veridon::SetShell(veridon::MakeSystemShell());
  // The windows through Qt Widgets.
  veridon::ui::SetToolkit(std::make_unique<veridon::qt::QtToolkit>());

  return veridon::RunProgram();
}
