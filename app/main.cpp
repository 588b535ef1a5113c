// The program veridon: the start menu of the CD. Started with the CD root as
// its current directory; no command line, no configuration.
#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/autorun_main.h"
#include "app/booklets.h"
#include "formats/Containers.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/shell.h"
#include "platform/ui/toolkit.h"
#include "search/indexes.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace {

// What the units set up before the program body and before any window exists,
// in the order their initialisations run.
void InitialiseUnits() {
  // 1. The diagnostic channel "General": platform/debuglog's unit comes
  //    first, so the channel exists before anything below reports to it.
  // 2. The eight streamable container classes, before any stream is read.
  veridon::RegisterContainerClasses();
  // 3. Unit autorun_main: the theme booklet catalogue (each missing booklet
  //    file is reported to the channel) ...
  veridon::BuildBookletCatalogue();
  // 4. ... and the three search indexes WordIndex, TitleIndex and StopWords,
  //    which start as none; the search unit loads them on first use.
  veridon::InitSearchIndexes();
}

// Unit finalisation: the search unit releases the indexes it loaded.
void FinaliseUnits() { veridon::ReleaseSearchIndexes(); }

}  // namespace

int main(int argc, char* argv[]) {
  InitialiseUnits();

  QApplication application(argc, argv);
  const QString title = QString::fromStdU16String(veridon::AnsiToUtf16(veridon::kApplicationTitle));
  QApplication::setApplicationName(title);
  // No display name: on X11 Qt would add it to every other window's caption
  // ("Error — Veridon"); the error report's title falls back to this name.
  QApplication::setQuitOnLastWindowClosed(false);  // closing TfrmMain ends the program
  // The windows name the Windows fonts they were laid out with. Where those
  // are missing, take the metric-compatible free fonts, so that texts fit
  // their fields as designed.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  // The platform seam: message boxes, main-thread calls and the termination
  // request through Qt, documents through the desktop's shell.
  veridon::SetDialogs(std::make_unique<veridon::QtDialogs>());
  veridon::SetApplication(std::make_unique<veridon::QtApplication>());
  veridon::SetShell(veridon::MakeSystemShell());
  // The windows through Qt Widgets.
  veridon::ui::SetToolkit(std::make_unique<veridon::qt::QtToolkit>());

  // The windows, in this order: the main window (its FormCreate opens the data
  // archive, arranges the install buttons and starts the verification) ...
  veridon::TfrmMain frmMain;
  // ... the progress window TfrmStatusDialog (it shows itself at once), to
  // which the verification reports from now on ...
  veridon::TfrmStatusDialog frmStatusDialog;
  veridon::SetStatusDialog(&frmStatusDialog);
  // ... and the defective-CD window TfrmError, hidden, which the main window's
  // timer shows once the verification has failed.
  veridon::TfrmError frmError;
  frmMain.SetErrorWindow(&frmError.Form());

  // The message loop shows the main window; its first activation fills the
  // booklet menu. An immediate termination request ends the loop without
  // closing the main window, so FormClose does not run then.
  frmMain.Form().Show();
  const int exitCode = veridon::ui::GetToolkit().RunMessageLoop();

  FinaliseUnits();
  // Nothing waits for the verification: a run still going is cut off with the
  // process. It must not see the windows, the class registry or anything else
  // destroyed under it, so the process then ends without running destructors.
  if (veridon::TCheckInstallation::Running()) {
    std::fflush(nullptr);
    std::quick_exit(exitCode);
  }
  return exitCode;
}
