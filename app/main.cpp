// The program veridon: the start menu of the CD. Started with the CD root as
// its current directory, or from another folder with the program on the CD;
// no command line, no configuration.
#include <fontconfig/fontconfig.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/autorun_main.h"
#include "app/program.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/readahead.h"
#include "platform/shell.h"
#include "platform/zip_reader.h"
#include "platform/ui/toolkit.h"
#include "veridon_config.h"

namespace {

constexpr char kHelp[] =
    "Usage: veridon\n"
    "\n"
    "The start menu of the Veridon CD. Start it with the root of the disc as its\n"
    "current directory, as the disc's autorun files do: it shows the main window,\n"
    "opens and prints the disc's documents, searches the disc and verifies it\n"
    "against its signed manifest. It takes no arguments and reads no configuration.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n";

// The menu has no command line; only --help and --version are answered, here,
// before anything needs a display, so that they work without one (over ssh,
// in a package check, for the manual page that help2man makes from them).
// Other arguments are left to the toolkit, as before. Returns the exit status
// when the program is to end.
int AnswerHelpOrVersion(int argc, char* argv[]) {
  if (argc < 2) return -1;
  const std::string_view first = argv[1];
  std::string text;
  if (first == "--help" || first == "-h") {
    text = kHelp;
  } else if (first == "--version") {
    text = std::string("veridon ") + veridon::config::kVersion + "\n";
  } else {
    return -1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return 0;
  std::perror("veridon: cannot write the output");
  return 2;
}

// Without a display Qt ends the program with abort() (SIGABRT, a core file)
// after advice to reinstall it. While the application object connects to the
// display, a fatal message from Qt instead ends the menu with one line that
// says what is missing, and exit status 1. Other messages are printed as Qt
// prints them.
void EndWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    return;
  }
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  const std::string x11 = variable("DISPLAY");
  const std::string wayland = variable("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) {
    std::fputs("veridon: no display to show the menu on (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
  } else {
    std::fprintf(stderr, "veridon: the display %s cannot be opened\n", (x11.empty() ? wayland : x11).c_str());
  }
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Started from the CD: the rest of the program's file in one sweep, before
  // the code it runs next touches its pages here and there.
  veridon::ReadAheadProgramFile();
  if (const int status = AnswerHelpOrVersion(argc, argv); status >= 0) return status;
#if defined(__GLIBC__)
  // One memory pool for all threads. glibc gives each new thread a pool of its
  // own, and each keeps pages after its thread has ended (the verification's
  // hash threads, the archive and font threads: about 0.7 MiB for as long as
  // the menu stays open). The menu's threads allocate little, so sharing one
  // pool costs them nothing measurable.
  mallopt(M_ARENA_MAX, 1);
#endif
  veridon::EnterCdRoot();
  // One menu per disc: a second start while the menu runs tells the running
  // menu to bring its window to the front, and ends.
  veridon::TDiscClaim disc(veridon::CurrentFolder());
  if (!disc.Held()) return 0;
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

  const QtMessageHandler qtMessages = qInstallMessageHandler(EndWithoutDisplay);
  QApplication application(argc, argv);
  qInstallMessageHandler(qtMessages);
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

  return veridon::RunProgram([&disc](veridon::ui::Form& mainWindow) {
    disc.Announce(0, [&mainWindow] { mainWindow.Show(); });
  });
}
