/*
 * Builds the full-text search's modal result window and routes its buttons to actions. The
 * constructor turns the layout data into a form, looks its controls up by name and binds each
 * button to an action whose handler is a method here. The caller supplies the search text and the
 * result lines; opening and printing then both work from the line selected in the list box,
 * reduced to its number. Closing the form by any route releases the result list.
 */
#include "search/SuchVolltext.h"

#include "app/autorun_resource.h"
#include "platform/ui/toolkit.h"
#include "search/query.h"
#include "search/result_window.h"

namespace veridon {

using ui::ControlKind;

ui::FormDesc TfrmSuchVolltext::Layout() {
  ui::FormDesc desc;
  desc.name = "frmSuchVolltext";
  desc.caption = "Suchergebnis";
  desc.border = ui::FormBorder::Dialog;
  desc.size = {339, 453};
  desc.placement = ui::FormPlacement::CentreOfScreen;
  desc.font = {.family = "MS Sans Serif", .pixels = 11};
  desc.role = ui::FormRole::Dialog;
  desc.cancelButton = "BitBtn3";  // Escape closes it as Close does
  // The tab order: the list, Open, Print, Close.
  desc.controls = {
      {.name = "txtTitle", .kind = ControlKind::PictureLabel, .rect = {24, 8, 0, 0},
       .font = {.family = "Arial", .pixels = 21}},
      // Plain text: the search text is shown as typed.
      {.name = "txtNotify", .kind = ControlKind::Label, .rect = {16, 40, 313, 81}, .font = {.pixels = 13},
       .wordWrap = true},
      {.name = "BegriffBox", .kind = ControlKind::ListBox, .rect = {8, 136, 321, 273}, .tabOrder = 0,
       .itemHeight = 13},
      {.name = "BitBtn1", .kind = ControlKind::PushButton, .rect = {8, 416, 97, 25}, .tabOrder = 1},
      {.name = "BitBtn2", .kind = ControlKind::PushButton, .rect = {120, 416, 97, 25}, .tabOrder = 2},
      {.name = "BitBtn3", .kind = ControlKind::PushButton, .rect = {232, 416, 99, 25}, .tabOrder = 3},
  };
  desc.Find("BegriffBox")->accessibleName = LoadResString(resFulltextListName);
  return desc;
}

// The order matters: the glyphs go into the description before the form is created from it, the
// control pointers are fetched before anything is bound to them, and FormCreate comes last because
// it writes through those pointers.
TfrmSuchVolltext::TfrmSuchVolltext(ui::Form* owner, const ui::ImageList& images, TAbUnZipper& unzip)
    : unzip_(unzip) {
  // The buttons show the pictures of their actions from the image list.
  ui::FormDesc desc = Layout();
  // These picture numbers repeat those given to the actions below (10 open, 6 print, 8 close);
  // change both together.
  SetButtonGlyphs(desc, images, {{"BitBtn1", 10}, {"BitBtn2", 6}, {"BitBtn3", 8}});
  form_ = ui::GetToolkit().CreateForm(desc, owner);
  ui::Form& f = *form_;
  txtTitle = &f.Get<ui::Label>("txtTitle");
  txtNotify = &f.Get<ui::Label>("txtNotify");
  BegriffBox = &f.Get<ui::ListBox>("BegriffBox");
  BitBtn1 = &f.Get<ui::PushButton>("BitBtn1");
  BitBtn2 = &f.Get<ui::PushButton>("BitBtn2");
  BitBtn3 = &f.Get<ui::PushButton>("BitBtn3");

  cmdOpenRevelation = &ActionList.Add("cmdOpenRevelation", "Anzeigen", 10, [this] { cmdOpenRevelationExecute(); });
  cmdPrintRevelation = &ActionList.Add("cmdPrintRevelation", "Drucken", 6, [this] { cmdPrintRevelationExecute(); });
  // The literal is split after \xDF (ß in Windows-1252) because a hex escape takes every hex digit
  // that follows, and the "e" would be read as one.
  cmdClose = &ActionList.Add("cmdClose", "Schlie\xDF" "en", 8, [this] { cmdCloseExecute(); });
  ui::BindButton(*BitBtn1, *cmdOpenRevelation);
  ui::BindButton(*BitBtn2, *cmdPrintRevelation);
  ui::BindButton(*BitBtn3, *cmdClose);

  // Both callbacks capture this, which stays valid because the class can't be copied and owns the
  // form.
  BegriffBox->OnDblClick = [this] { BegriffBoxDblClick(); };
  form_->OnClose = [this] { FormClose(); };
  // The window opens with the keyboard in the list, no line selected: the
  // first Down selects the first line.
  BegriffBox->SetFocus();
  FormCreate();
}

TfrmSuchVolltext::~TfrmSuchVolltext() = default;

void TfrmSuchVolltext::FormCreate() {
  form_->SetCaption(LoadResString(resSearchResultCaption));
  txtTitle->SetCaption(LoadResString(resFullTextSearchTitle));
  BitBtn1->SetCaption(LoadResString(resOpen));
  BitBtn2->SetCaption(LoadResString(resPrint));
  BitBtn3->SetCaption(LoadResString(resClose));
}

// However the window is closed.
void TfrmSuchVolltext::FormClose() { ResultList_.reset(); }

void TfrmSuchVolltext::SetSearchText(const std::string& text) {
  SearchText_ = text;
  txtNotify->SetCaption(FormatResString(resFullTextNotice, text));
}

// Takes ownership of the list and replaces the lines shown; a null list just leaves the box empty.
void TfrmSuchVolltext::SetResultList(std::unique_ptr<std::vector<std::string>> list) {
  ResultList_ = std::move(list);
  BegriffBox->Clear();
  if (!ResultList_) return;
  for (const std::string& line : *ResultList_) BegriffBox->Add(line);
  BegriffBox->SetItemIndex(-1);
}

// Runs the action, not its handler, so a double click takes the same path as the Open button.
void TfrmSuchVolltext::BegriffBoxDblClick() { cmdOpenRevelation->Execute(); }

// Reads the box's text, not ResultList_, so it doesn't depend on the list still being held.
std::string TfrmSuchVolltext::SelectedNumber() const { return NumberOfResultLine(BegriffBox->SelectedText()); }

void TfrmSuchVolltext::cmdOpenRevelationExecute() {
  // Nothing is selected right after opening: nothing to do.
  OpenSelectedRevelation(SelectedNumber());
}

void TfrmSuchVolltext::cmdPrintRevelationExecute() { PrintSelectedProclamation(unzip_, SelectedNumber()); }

void TfrmSuchVolltext::cmdCloseExecute() { form_->Close(); }

}  // namespace veridon
