// The main window's two word searches.
#include "app/autorun_main.h"

namespace veridon {

// The search commands come with their result windows; until then the actions
// exist, are bound and do nothing.
void TfrmMain::cmdSearchThemesExecute() {}

void TfrmMain::cmdSearchFulltextExecute() {}

}  // namespace veridon
