// The main window's two word searches: the theme booklet search and the
// full-text search, each ending in its modal result window.
#include <memory>
#include <string>
#include <vector>

#include "app/autorun_main.h"
#include "app/autorun_resource.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"
#include "search/SuchThemen.h"
#include "search/SuchVolltext.h"
#include "search/indexes.h"
#include "search/query.h"
#include "search/themetable.h"

namespace veridon {

namespace {

// A character that the code page lacks becomes kNoAnsiChar, which matches nothing.
std::string FieldText(const ui::Edit& field) { return Utf16ToAnsiSearchText(field.WideText()); }

}  // namespace

void TfrmMain::cmdSearchThemesExecute() {
  if (!ThemeTable) {
    // The table exists before the file is opened, so a file that cannot be
    // read is not tried again: later searches search what was read.
    ThemeTable = std::make_unique<std::vector<std::string>>();
    try {
      ReadThemeTable(*ThemeTable);
    } catch (const EInOutError& e) {
      GetDialogs().ErrorReport(e.what());
      return;
    }
  }
  const std::string text = FieldText(*SucheThemen);
  ThemeResult result = RunThemeSearch(*ThemeTable, text);
  if (!result || result->empty()) {
    GetDialogs().InformationBox("Information", LoadResString(resNoResult));
    return;
  }
  TfrmSuchThemen window(form_.get(), imageList_, Unzip_);
  window.SetSearchText(text);
  window.SetResultList(std::move(result));
  window.ShowModal();
}

void TfrmMain::cmdSearchFulltextExecute() {
  if (!LoadSearchIndexes()) return;
  const std::string text = FieldText(*SucheVolltext);
  FulltextOutcome outcome;
  // The result lines are copies: what the search read of the files is given
  // back before the window opens. An index file that can no longer be read
  // ends this search with the error box, and the menu goes on.
  if (!RunIndexSearch([&] { outcome = RunFulltextSearch(text); })) return;
  switch (outcome.status) {
    case FulltextOutcome::Status::NoUsableWord:
      GetDialogs().InformationBox("Information", LoadResString(resNoUsableWords));
      return;
    case FulltextOutcome::Status::NoResult:
      GetDialogs().InformationBox("Information", LoadResString(resNoResult));
      return;
    case FulltextOutcome::Status::Found:
      break;
  }
  TfrmSuchVolltext window(form_.get(), imageList_, Unzip_);
  window.SetSearchText(text);
  window.SetResultList(std::make_unique<std::vector<std::string>>(std::move(outcome.lines)));
  window.ShowModal();
}

}  // namespace veridon
