#include "app/program.h"

#include "app/autorun_main.h"
#include "app/booklets.h"
#include "app/kwtools.h"
#include "formats/Containers.h"
#include "platform/cdpath.h"
#include "platform/thread.h"
#include "platform/ui/toolkit.h"
#include "search/indexes.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon {
namespace {

// Unit finalisation: the search unit releases the indexes it loaded.
void FinaliseUnits() { veridon::ReleaseSearchIndexes(); }

}  // namespace

void EnterCdRoot() {
  const NativePath current = CurrentFolder();
  const NativePath root = ChooseCdRoot(current, ProgramFolder());
  if (root != current) SetCurrentFolder(root);
}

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

int RunProgram(const std::function<void(ui::Form& mainWindow)>& mainWindowShown) {
  // The windows, in this order: the main window (its FormCreate opens the data
  // archive, arranges the install buttons and starts the verification) ...
  veridon::TfrmMain frmMain;
  // ... the progress window TfrmStatusDialog (it shows itself at once), to
  // which the verification reports from now on ...
  veridon::TfrmStatusDialog frmStatusDialog(&frmMain.Form());
  veridon::SetStatusDialog(&frmStatusDialog);
  // ... and the defective-CD window TfrmError, hidden, which the main window's
  // timer shows once the verification has failed.
  veridon::TfrmError frmError;
  frmMain.SetErrorWindow(&frmError.Form());

  // The message loop shows the main window; its first activation fills the
  // booklet menu. An immediate termination request ends the loop without
  // closing the main window, so FormClose does not run then.
  frmMain.Form().Show();
  if (mainWindowShown) mainWindowShown(frmMain.Form());
  const int exitCode = veridon::ui::GetToolkit().RunMessageLoop();

  FinaliseUnits();
  // Nothing waits for the verification: a run still going is cut off with the
  // process. It must not see the windows, the class registry or anything else
  // destroyed under it, so the process then ends without running destructors.
  if (veridon::TCheckInstallation::Running()) EndProcessNow(exitCode);
  return exitCode;
}

}  // namespace veridon
