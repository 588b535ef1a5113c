#include "app/autorun_main.h"

#include <cmath>
#include <exception>
#include <utility>

#include "app/autorun_resource.h"
#include "app/booklets.h"
#include "app/documents.h"
#include "app/kwtools.h"
#include "app/proclamation.h"
#include "app/state.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"
#include "platform/ui/toolkit.h"
#include "verify/autorun_check.h"

namespace veridon {

using ui::ControlKind;

namespace {

constexpr int kTimerInterval = 50;  // ms
constexpr char kEnterKey = 13;

// Panel1 sits at 0,0 of the window, so these coordinates hold for the panel and the window alike;
// ThemenMenuPosition relies on that.
ui::ControlDesc Button(const char* name, ui::Rect rect, const char* caption, int tabOrder, int glyph) {
  return {.name = name, .kind = ControlKind::PushButton, .rect = rect, .caption = caption, .tabOrder = tabOrder,
          .glyph = glyph, .parent = "Panel1"};
}

ui::ControlDesc Label(const char* name, ui::Point at, const char* caption, ui::Font font = {}) {
  return {.name = name, .kind = ControlKind::Label, .rect = {at.x, at.y, 0, 0}, .caption = caption, .font = font,
          .parent = "Panel1"};
}

// The three search fields: the system's scroll-bar colour as background;
// label: the label to their left, which names them.
ui::ControlDesc Field(const char* name, ui::Rect rect, const char* text, int tabOrder, const char* label) {
  return {.name = name, .kind = ControlKind::Edit, .rect = rect, .caption = text,
          .background = ui::Colour::Of(ui::SystemColour::ScrollBar), .tabOrder = tabOrder, .parent = "Panel1",
          .labelledBy = label};
}

const ui::Font kBoldUnderlined{.bold = true, .underline = true};

}  // namespace

ui::FormDesc TfrmMain::Layout() {
  ui::FormDesc desc;
  desc.name = "frmMain";
  desc.caption = std::string(kApplicationTitle);
  desc.border = ui::FormBorder::None;
  desc.size = {579, 433};
  desc.placement = ui::FormPlacement::CentreOfScreen;
  desc.font = {.family = "MS Sans Serif", .pixels = 11};
  desc.background = ui::Colour::Rgb(255, 255, 255);
  desc.isMainForm = true;
  desc.icon = ui::glyphProclamations;
  desc.controls = {
      // A white panel with a single-line border fills the window and holds every control.
      {.name = "Panel1", .kind = ControlKind::Panel, .rect = {0, 0, 579, 433}, .border = true},
      {.name = "imgBackground", .kind = ControlKind::Picture, .rect = {8, 8, 353, 417},
       .picture = ui::PictureId::Background, .parent = "Panel1"},
      Label("Label1", {392, 19}, "Contents",
            {.family = "Arial", .pixels = 29, .bold = true, .italic = true, .underline = true}),
      Label("Label2", {511, 56}, "June 2009"),
      Button("btnInstallAcrobat", {384, 89, 177, 25}, "Install Adobe Reader", 0, ui::glyphInstall),
      Button("btnInstallSoftware", {384, 113, 177, 25}, "Install CD on Hard Disk", 1, ui::glyphSoftware),
      Button("btnContent", {384, 143, 177, 25}, "CD Contents", 2, ui::glyphDocument),
      Button("btnIntroduction", {384, 167, 177, 25}, "Introduction", 3, ui::glyphDocument),
      Button("btnBestellformular", {384, 191, 177, 25}, "Print Order Form", 4, ui::glyphDocument),
      Label("lblKundgaben", {376, 224}, "Proclamations of Kalvenor", kBoldUnderlined),
      Button("btnHefte", {384, 244, 177, 25}, "All Translated Proclamations", 5, ui::glyphProclamations),
      Label("Label4", {376, 279}, "Theme Booklets", kBoldUnderlined),
      Button("btnThemenhefteUebersicht", {384, 301, 177, 25}, "Index of Theme Booklets", 6, ui::glyphWebPage),
      Button("btnThemenSeite", {384, 325, 177, 25}, "Theme Booklets", 7, ui::glyphBooklets),
      Button("btnClose", {423, 379, 97, 25}, "Close", 8, ui::glyphClose),
      Label("Label5", {16, 324}, "Search Theme Booklets"),
      Field("SucheThemen", {157, 322, 111, 21}, "Enter search word(s)", 9, "Label5"),
      Button("btnSearchThemes", {267, 321, 70, 22}, "Search", 10, ui::glyphSearch),
      Label("Label6", {16, 352}, "Search Full Text:"),
      Field("SucheVolltext", {157, 347, 111, 21}, "Enter search word(s)", 11, "Label6"),
      Button("btnSearchFulltext", {267, 346, 70, 22}, "Search", 12, ui::glyphSearch),
      Label("Label3", {17, 376}, "Open Proclamation"),
      Field("SucheKundgabe", {157, 372, 47, 21}, "0182", 13, "Label3"),
      Button("btnSearchRevelation", {202, 371, 65, 22}, "Search", 14, ui::glyphSearch),
      Button("btnPrintRevelation", {266, 371, 71, 22}, "Print", 15, ui::glyphPrint),
      // The last tab stop, after the search rows: the keyboard reaches the help page too.
      {.name = "OvcURL1", .kind = ControlKind::LinkLabel, .rect = {31, 401, 0, 0}, .caption = "Help",
       .tabOrder = 16, .parent = "Panel1"},
  };
  // What a screen reader calls the controls whose captions do not say it:
  // the fields by their labels, and the four buttons of the search rows apart.
  for (const auto& [control, name] :
       {std::pair{"SucheThemen", resThemeFieldName}, std::pair{"SucheVolltext", resFulltextFieldName},
        std::pair{"SucheKundgabe", resNumberFieldName}, std::pair{"btnSearchThemes", resThemeButtonName},
        std::pair{"btnSearchFulltext", resFulltextButtonName},
        std::pair{"btnSearchRevelation", resOpenNumberButtonName},
        std::pair{"btnPrintRevelation", resPrintNumberButtonName}}) {
    desc.Find(control)->accessibleName = LoadResString(name);
  }
  return desc;
}

// BindControls must come first, because CreateActions dereferences the button pointers it sets,
// and FormCreate last, because it uses the bound controls. The callbacks capture this, so the
// object has to stay at its address; the deleted copy operations also rule out moving it.
TfrmMain::TfrmMain() : form_(ui::GetToolkit().CreateForm(Layout(), nullptr)) {
  BindControls();
  CreateActions();
  CreateMenu();

  Timer1 = ui::GetToolkit().CreateTimer();
  Timer1->SetInterval(kTimerInterval);
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Timer1->SetEnabled(true);

  form_->OnActivate = [this] { FormActivate(); };
  form_->OnClose = [this] { FormClose(); };
  SucheKundgabe->SetFocus();
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BindControls() {
  ui::Form& f = *form_;
  Panel1 = &f.Get<ui::Panel>("Panel1");
  imgBackground = &f.Get<ui::Picture>("imgBackground");
  Label1 = &f.Get<ui::Label>("Label1");
  Label2 = &f.Get<ui::Label>("Label2");
  Label3 = &f.Get<ui::Label>("Label3");
  Label4 = &f.Get<ui::Label>("Label4");
  Label5 = &f.Get<ui::Label>("Label5");
  Label6 = &f.Get<ui::Label>("Label6");
  lblKundgaben = &f.Get<ui::Label>("lblKundgaben");
  btnInstallAcrobat = &f.Get<ui::PushButton>("btnInstallAcrobat");
  btnInstallSoftware = &f.Get<ui::PushButton>("btnInstallSoftware");
  btnContent = &f.Get<ui::PushButton>("btnContent");
  btnIntroduction = &f.Get<ui::PushButton>("btnIntroduction");
  btnBestellformular = &f.Get<ui::PushButton>("btnBestellformular");
  btnHefte = &f.Get<ui::PushButton>("btnHefte");
  btnThemenhefteUebersicht = &f.Get<ui::PushButton>("btnThemenhefteUebersicht");
  btnThemenSeite = &f.Get<ui::PushButton>("btnThemenSeite");
  btnClose = &f.Get<ui::PushButton>("btnClose");
  btnSearchThemes = &f.Get<ui::PushButton>("btnSearchThemes");
  btnSearchFulltext = &f.Get<ui::PushButton>("btnSearchFulltext");
  btnSearchRevelation = &f.Get<ui::PushButton>("btnSearchRevelation");
  btnPrintRevelation = &f.Get<ui::PushButton>("btnPrintRevelation");
  SucheThemen = &f.Get<ui::Edit>("SucheThemen");
  SucheVolltext = &f.Get<ui::Edit>("SucheVolltext");
  SucheKundgabe = &f.Get<ui::Edit>("SucheKundgabe");
  OvcURL1 = &f.Get<ui::LinkLabel>("OvcURL1");

  // The three search fields share their focus and click handlers.
  for (ui::Edit* field : {SucheThemen, SucheVolltext, SucheKundgabe}) {
    // field is captured by value: the loop variable is gone once the loop ends, and each callback
    // must keep its own control.
    field->OnEnter = [this, field] { OnSuchfeldEnter(*field); };
    field->OnExit = [this, field] { OnSuchfeldExit(*field); };
    field->OnClick = [this, field] { OnSuchfeldClick(*field); };
  }
  // These callbacks are set before any command exists. That works because the handlers read the
  // command pointers only when a key arrives, after CreateActions has run.
  SucheKundgabe->OnKeyPress = [this](char key) { SucheKundgabeKeyPress(key); };
  SucheThemen->OnKeyPress = [this](char key) { SucheThemenKeyPress(key); };
  SucheVolltext->OnKeyPress = [this](char key) { SucheVolltextKeyPress(key); };
  btnThemenSeite->OnClick = [this] { btnThemenSeiteClick(); };
  OvcURL1->OnClick = [this] { OvcURL1Click(); };
}

// The returned actions are kept by pointer while more are added, so the list must not relocate its
// entries.
void TfrmMain::CreateActions() {
  ui::TActionList& list = MainFormActionList;
  // The inner lambda keeps just the number and loads the path when the command runs. The path is
  // relative; OpenDocument joins it to the directory current at that moment.
  auto open = [](int resource) { return [resource] { OpenDocument(LoadResString(resource)); }; };

  cmdInstallAcrobat = &list.Add("cmdInstallAcrobat", "Install Adobe Reader", ui::glyphInstall,
                                open(resAdobeInstallerPath),
                                [this](ui::TAction& action) { cmdInstallAcrobatUpdate(action); });
  cmdInstallSoftware = &list.Add("cmdInstallSoftware", "Install CD on Hard Disk", ui::glyphInstall, {});
  cmdContent = &list.Add("cmdContent", "CD Contents", ui::glyphDocument, open(resContentPath));
  cmdIntroduction = &list.Add("cmdIntroduction", "Introduction", ui::glyphDocument, open(resIntroductionPath));
  cmdShowOrderForm = &list.Add("cmdShowOrderForm", "Print Order Form", ui::glyphDocument, open(resOrderFormPath));
  cmdOpenKundgaben = &list.Add("cmdOpenKundgaben", "All Translated Proclamations", -1, [] {
    OpenDocument(LoadResString(resDataFolder) + "\\" + LoadResString(resAllProclamationsFile));
  });
  cmdShowThemenuebersicht =
      &list.Add("cmdShowThemenuebersicht", "Index of Theme Booklets", ui::glyphWebPage, open(resThemesOverviewPath));
  cmdClose = &list.Add("cmdClose", "Close", -1, [this] { form_->Close(); });
  cmdSearchRevelation =
      &list.Add("cmdSearchRevelation", "Search", ui::glyphSearch, [this] { cmdSearchRevelationExecute(); });
  cmdPrintRevelation = &list.Add("cmdPrintRevelation", "Print", ui::glyphPrint, [this] { cmdPrintRevelationExecute(); });
  cmdSearchThemes = &list.Add("cmdSearchThemes", "Search", ui::glyphSearch, [this] { cmdSearchThemesExecute(); });
  cmdSearchFulltext =
      &list.Add("cmdSearchFulltext", "Search", ui::glyphSearch, [this] { cmdSearchFulltextExecute(); });
  // Bound to no button: the booklet menu items call its handler with themselves.
  cmdOpenThemeBooklet = &list.Add("cmdOpenThemeBooklet", "Theme Booklets", -1, [] {});

  ui::BindButton(*btnInstallAcrobat, *cmdInstallAcrobat);
  ui::BindButton(*btnInstallSoftware, *cmdInstallSoftware);
  ui::BindButton(*btnContent, *cmdContent);
  ui::BindButton(*btnIntroduction, *cmdIntroduction);
  ui::BindButton(*btnBestellformular, *cmdShowOrderForm);
  ui::BindButton(*btnHefte, *cmdOpenKundgaben);
  ui::BindButton(*btnThemenhefteUebersicht, *cmdShowThemenuebersicht);
  ui::BindButton(*btnClose, *cmdClose);
  ui::BindButton(*btnSearchThemes, *cmdSearchThemes);
  ui::BindButton(*btnSearchFulltext, *cmdSearchFulltext);
  ui::BindButton(*btnSearchRevelation, *cmdSearchRevelation);
  ui::BindButton(*btnPrintRevelation, *cmdPrintRevelation);
}

void TfrmMain::CreateMenu() {
  mnuThemenhefte = ui::GetToolkit().CreatePopupMenu(*form_);
  mnuSubThemeBooklets1 = &mnuThemenhefte->AddSubmenu("Theme Booklets Part 1");
  mnuSubThemeBooklets2 = &mnuThemenhefte->AddSubmenu("Theme Booklets Part 2");
}

std::string TfrmMain::DataArchivePath() {
  return LoadResString(resDataFolder) + "\\data.zip";
}

void TfrmMain::FormCreate() {
  MenuBuilt = false;
  // What Print extracts is a proclamation's PDF, and no more than one can be.
  Unzip_.SetMaxEntrySize(kMaxProclamationPdfBytes);
  try {
    Unzip_.SetBaseDirectory(GetTempDir());
  } catch (const std::exception& error) {
    // Without a temporary folder of our own nothing is extracted anywhere.
    GetDialogs().ErrorReport(error.what());
  }
  try {
    Unzip_.SetFileName(DataArchivePath());
  } catch (const std::exception& error) {
    GetDialogs().ErrorBox(kApplicationTitle, error.what());
  }
  if (!FileExists("setup.exe")) {
    btnInstallAcrobat->MoveTo(btnInstallAcrobat->Bounds().left, btnInstallSoftware->Bounds().top);
    btnInstallSoftware->SetVisible(false);
  }
  if (!FileExists(LoadResString(resAdobeInstallerPath))) btnInstallAcrobat->SetVisible(false);
  ThemeTable.reset();
  SucheKundgabe->SelectAll();
  FieldSelected = false;
  // The verification thread (TCheckInstallation), detached: the window keeps
  // no reference to it and never waits for it. Its first report waits for the
  // message loop, by which time the progress window exists.
  StartVerification();
}

// Also called from btnThemenSeiteClick, so it may run many times; MenuBuilt keeps the entries from
// being added twice.
void TfrmMain::FormActivate() {
  if (MenuBuilt) return;
  if (BookletCatalogue) {
    int position = 0;
    for (const StreamValue& value : *BookletCatalogue) {
      // Counted before the type check, so a skipped entry still uses up a number and the menu
      // item's tag stays the true 1-based catalogue position that OpenThemeBooklet expects. If
      // entry 3 were skipped, the next item would carry 4. Entry 30 is the last of the first
      // submenu, entry 31 the first of the second.
      ++position;
      const auto* book = dynamic_cast<const singleBook*>(value.AsObject().get());
      if (book == nullptr) continue;
      ui::MenuItem* target = position <= 30 ? mnuSubThemeBooklets1 : mnuSubThemeBooklets2;
      ui::MenuItem& item = target->AddItem(book->Number + " - " + book->Title, position);
      item.OnClick = [this](ui::MenuItem& sender) { cmdOpenThemeBookletExecute(sender); };
    }
  }
  // Set even if there was no catalogue, so the catalogue has to be built before the first
  // activation; a later one would not reach the menu.
  MenuBuilt = true;
}

void TfrmMain::FormClose() {
  formCloseRan_ = true;
  if (!Unzip_.FileName().empty()) Unzip_.SetFileName({});
  NativePath tempDir;
  try {
    tempDir = GetTempDir();
  } catch (const std::exception&) {
    return;  // no temporary folder of ours, so no print files either
  }
  // Also catches print files that earlier runs left behind; one still open
  // elsewhere cannot be deleted and stays.
  for (const NativePath& file : FindNativeFiles(tempDir, "kw*.pdf")) DeleteNativeFile(file);
}

void TfrmMain::Timer1Timer() {
  // The verification could not write into the temporary folder: the CD is
  // unchecked, not defective, and the reader is told so once.
  if (std::string folder; TakeTemporaryFolderUnusable(folder)) {
    GetDialogs().ErrorBox(kApplicationTitle, FormatResString(resTempFolderUnusable, folder));
  }
  if (!IsInstallationFailed()) return;
  Timer1->SetEnabled(false);
  if (errorWindow_ != nullptr) errorWindow_->Show();
}

// On a click into a field, this handler selects the text and arms SelectOnNextClick; the click,
// which would otherwise leave just a caret, then selects the text again and disarms the flag. A
// second click finds it off and can place the caret. After entering with Tab, the flag stays armed
// for the first click.
void TfrmMain::OnSuchfeldEnter(ui::Edit& field) {
  if (FieldSelected) return;
  field.SelectAll();
  FieldSelected = true;
  SelectOnNextClick = true;
}

// Without this reset, entering the next field would return early and leave its text unselected.
void TfrmMain::OnSuchfeldExit(ui::Edit&) { FieldSelected = false; }

void TfrmMain::OnSuchfeldClick(ui::Edit& field) {
  if (!SelectOnNextClick) return;
  field.SelectAll();
  FieldSelected = true;
  SelectOnNextClick = false;
}

// The text is selected before the command runs, as a search may open a modal window; afterwards
// the next word typed replaces the old one.
void TfrmMain::KeyPress(ui::Edit& field, ui::TAction& command, char key) {
  if (key != kEnterKey) return;
  field.SelectAll();
  command.Execute();
}

void TfrmMain::SucheKundgabeKeyPress(char key) { KeyPress(*SucheKundgabe, *cmdSearchRevelation, key); }
void TfrmMain::SucheThemenKeyPress(char key) { KeyPress(*SucheThemen, *cmdSearchThemes, key); }
void TfrmMain::SucheVolltextKeyPress(char key) { KeyPress(*SucheVolltext, *cmdSearchFulltext, key); }

ui::Point TfrmMain::ThemenMenuPosition() const {
  // The window lies on the screen in screen pixels, the button in it in the
  // layout's: at another scale (the screen's, or shrunk to fit a small one)
  // the button's offset is scaled with the window, so that the menu opens
  // at the button wherever it is drawn.
  const ui::Rect window = form_->Bounds();
  const ui::Rect button = btnThemenSeite->Bounds();
  const double scale = form_->Scale();
  const auto onScreen = [scale](int layoutPixels) { return static_cast<int>(std::lround(layoutPixels * scale)); };
  return {window.left + onScreen(button.left + 8), window.top + onScreen(button.top + button.height - 2)};
}

void TfrmMain::btnThemenSeiteClick() {
  // The menu is filled at the window's first activation. Where the window
  // system has not activated the window yet (X without a window manager),
  // the click must not open two empty submenus: fill it now.
  FormActivate();
  mnuThemenhefte->Popup(ThemenMenuPosition());
}

void TfrmMain::OvcURL1Click() { OpenDocument("09_data\\index.html"); }

void TfrmMain::cmdOpenThemeBookletExecute(ui::MenuItem& sender) {
  if (!BookletCatalogue) return;
  OpenThemeBooklet(*BookletCatalogue, sender.Tag());
}

void TfrmMain::cmdSearchRevelationExecute() { ShowProclamation(SucheKundgabe->Text()); }

// Printing is handed the shared archive reader, whose file name is set in FormCreate and cleared
// in FormClose.
void TfrmMain::cmdPrintRevelationExecute() { PrintProclamation(Unzip_, SucheKundgabe->Text()); }

void TfrmMain::cmdInstallAcrobatUpdate(ui::TAction& action) {
  action.SetEnabled(FileExists(LoadResString(resAdobeInstallerPath)));
}

}  // namespace veridon
