#include "search/SuchThemen.h"

#include <string>
#include <vector>

#include "app/autorun_resource.h"
#include "platform/ui/toolkit.h"
#include "search/indexes.h"
#include "search/query.h"
#include "search/result_window.h"

namespace veridon {

using ui::ControlKind;

ui::FormDesc TfrmSuchThemen::Layout() {
  ui::FormDesc desc;
  desc.name = "frmSuchThemen";
  desc.caption = "Suchergebnis";
  desc.border = ui::FormBorder::Sizeable;
  // 696 x 410 with its frame; the controls keep their places when it is resized.
  desc.size = {696, 410};
  desc.sizeIncludesFrame = true;
  desc.placement = ui::FormPlacement::CentreOfDesktop;
  desc.font = {.family = "MS Sans Serif", .pixels = 11};
  desc.role = ui::FormRole::Dialog;
  desc.cancelButton = "BitBtn1";  // Escape closes it as Close does
  // The tab order follows the reading: the booklets, the selected one's
  // description and proclamations, then Open, Print, Close.
  desc.controls = {
      {.name = "txtTitle", .kind = ControlKind::PictureLabel, .rect = {16, 8, 0, 0},
       .font = {.family = "Arial", .pixels = 21}},
      // Plain text: the search text is shown as typed.
      {.name = "txtNotify", .kind = ControlKind::Label, .rect = {8, 40, 329, 97}, .font = {.pixels = 13},
       .wordWrap = true},
      {.name = "txtDef1", .kind = ControlKind::Label, .rect = {352, 16, 0, 0}},
      {.name = "Subtitle", .kind = ControlKind::Memo, .rect = {352, 32, 321, 105}, .tabOrder = 1,
       .labelledBy = "txtDef1"},
      {.name = "txtDef2", .kind = ControlKind::Label, .rect = {352, 144, 0, 0}},
      {.name = "BegriffBox", .kind = ControlKind::ListBox, .rect = {8, 144, 329, 177}, .tabOrder = 0,
       .itemHeight = 13},
      {.name = "X", .kind = ControlKind::ListBox, .rect = {352, 160, 321, 161}, .tabOrder = 2, .itemHeight = 13,
       .labelledBy = "txtDef2"},
      {.name = "BitBtn1", .kind = ControlKind::PushButton, .rect = {120, 336, 97, 25}, .tabOrder = 5},
      {.name = "BitBtn2", .kind = ControlKind::PushButton, .rect = {352, 336, 145, 25}, .tabOrder = 3},
      {.name = "BitBtn3", .kind = ControlKind::PushButton, .rect = {528, 336, 145, 25}, .tabOrder = 4},
  };
  desc.Find("BegriffBox")->accessibleName = LoadResString(resThemeListName);
  desc.Find("X")->accessibleName = LoadResString(resMatchingProclamations);  // as the label above it says
  return desc;
}

TfrmSuchThemen::TfrmSuchThemen(ui::Form* owner, const ui::ImageList& images, TAbUnZipper& unzip)
    : unzip_(unzip) {
  // The buttons show the pictures of their actions from the image list.
  ui::FormDesc desc = Layout();
  SetButtonGlyphs(desc, images, {{"BitBtn1", 8}, {"BitBtn2", 10}, {"BitBtn3", 6}});
  form_ = ui::GetToolkit().CreateForm(desc, owner);
  ui::Form& f = *form_;
  txtTitle = &f.Get<ui::Label>("txtTitle");
  txtNotify = &f.Get<ui::Label>("txtNotify");
  txtDef1 = &f.Get<ui::Label>("txtDef1");
  Subtitle = &f.Get<ui::Memo>("Subtitle");
  txtDef2 = &f.Get<ui::Label>("txtDef2");
  BegriffBox = &f.Get<ui::ListBox>("BegriffBox");
  X = &f.Get<ui::ListBox>("X");
  BitBtn1 = &f.Get<ui::PushButton>("BitBtn1");
  BitBtn2 = &f.Get<ui::PushButton>("BitBtn2");
  BitBtn3 = &f.Get<ui::PushButton>("BitBtn3");

  cmdClose = &ActionList.Add("cmdClose", "Schlie\xDF" "en", 8, [this] { cmdCloseExecute(); });
  cmdOpen = &ActionList.Add("cmdOpen", "Kundgabe \xD6" "ffnen", 10, [this] { cmdOpenExecute(); });
  cmdPrint = &ActionList.Add("cmdPrint", "Kundgabe Drucken", 6, [this] { cmdPrintExecute(); });
  cmdSync = &ActionList.Add("cmdSync", "cmdSync", -1, [this] { cmdSyncExecute(); });
  ui::BindButton(*BitBtn1, *cmdClose);
  ui::BindButton(*BitBtn2, *cmdOpen);
  ui::BindButton(*BitBtn3, *cmdPrint);

  BegriffBox->OnClick = [this] { BegriffBoxClick(); };
  X->OnDblClick = [this] { xDblClick(); };
  // The window opens with the keyboard in the booklets, not in the
  // description; none of them is selected yet.
  BegriffBox->SetFocus();
  FormCreate();
}

// Members go in reverse order of declaration, so form_ and its controls are destroyed before
// ActionList, whose actions the buttons are bound to.
TfrmSuchThemen::~TfrmSuchThemen() = default;

void TfrmSuchThemen::FormCreate() {
  form_->SetCaption(LoadResString(resSearchResultCaption));
  BitBtn1->SetCaption(LoadResString(resClose));
  BitBtn2->SetCaption(LoadResString(resOpen));
  BitBtn3->SetCaption(LoadResString(resPrint));
  txtTitle->SetCaption(LoadResString(resThemeSearchTitle));
  txtDef1->SetCaption(LoadResString(resThemeDescriptionHeading));
  txtDef2->SetCaption(LoadResString(resMatchingProclamations));
}

void TfrmSuchThemen::SetSearchText(const std::string& text) {
  SearchText_ = text;
  txtNotify->SetCaption(FormatResString(resThemeNotice, text));
}

void TfrmSuchThemen::SetResultList(std::unique_ptr<std::vector<std::string>> list) {
  ResultList_ = std::move(list);
  BegriffBox->Clear();
  // A null list leaves the box empty, and cmdSyncExecute then returns at once.
  if (!ResultList_) return;
  for (const std::string& entry : *ResultList_) BegriffBox->Add(SplitThemeEntry(entry).title);
  // None selected: the description and the proclamations stay empty until
  // the reader selects a booklet (a click, or the first arrow key in the list).
  BegriffBox->SetItemIndex(-1);
}

void TfrmSuchThemen::BegriffBoxClick() { cmdSync->Execute(); }

void TfrmSuchThemen::xDblClick() { cmdOpen->Execute(); }

void TfrmSuchThemen::cmdSyncExecute() {
  const int index = BegriffBox->ItemIndex();
  if (!ResultList_ || index < 0 || static_cast<std::size_t>(index) >= ResultList_->size()) return;
  const ThemeEntryParts parts = SplitThemeEntry((*ResultList_)[static_cast<std::size_t>(index)]);
  Subtitle->Clear();
  Subtitle->SetText(parts.description);
  Subtitle->ScrollToTop();
  X->Clear();
  if (!LoadSearchIndexes()) return;
  std::vector<std::string> lines;
  if (!RunIndexSearch([&] { lines = BookletResultLines(parts.numbers); })) return;
  for (const std::string& line : lines) X->Add(line);
}

std::string TfrmSuchThemen::SelectedNumber() const { return NumberOfResultLine(X->SelectedText()); }

void TfrmSuchThemen::cmdOpenExecute() {
  // Nothing is selected right after opening and after a new booklet: nothing to do.
  OpenSelectedRevelation(SelectedNumber());
}

void TfrmSuchThemen::cmdPrintExecute() { PrintSelectedProclamation(unzip_, SelectedNumber()); }

void TfrmSuchThemen::cmdCloseExecute() { form_->Close(); }

}  // namespace veridon
