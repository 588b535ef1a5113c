// The main window: the menu a reader sees when the CD starts. Its layout is
// data (Layout()), its behaviour the handlers below; the window seam builds
// it with whatever toolkit the program installed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/actions.h"
#include "platform/ui/controls.h"
#include "platform/ui/glyphs.h"
#include "platform/zip_reader.h"

namespace veridon {

// The application title, also the main window's caption.
inline constexpr std::string_view kApplicationTitle = "Veridon";

class TfrmMain {
 public:
  // The window as data: frame, size, font, colours and every control.
  static ui::FormDesc Layout();
  // The data archive that FormCreate opens: data.zip in the data folder of
  // the CD root, as a CD path (relative to the current directory, which is
  // the CD root, so that it opens whatever letters the folder's name holds).
  static std::string DataArchivePath();

  // Builds the window (hidden) and runs FormCreate.
  TfrmMain();
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  ui::Form& Form() { return *form_; }
  // The pictures of the commands; the result windows' actions use them too.
  const ui::ImageList& ImageList() const { return imageList_; }
  // The ZIP reader bound to the data archive.
  TAbUnZipper& Unzip() { return Unzip_; }
  // The defective-CD window, shown by Timer1Timer once the verification failed.
  void SetErrorWindow(ui::Form* window) { errorWindow_ = window; }

  // Controls, named as the window's description names them.
  ui::Panel* Panel1 = nullptr;  // the white panel that fills the window and holds every control
  ui::Picture* imgBackground = nullptr;
  ui::Label* Label1 = nullptr;        // the heading "Contents"
  ui::Label* Label2 = nullptr;        // the edition's date
  ui::Label* Label3 = nullptr;        // "Open Proclamation", names SucheKundgabe
  ui::Label* Label4 = nullptr;        // the heading "Theme Booklets"
  ui::Label* Label5 = nullptr;        // "Search Theme Booklets", names SucheThemen
  ui::Label* Label6 = nullptr;        // "Search Full Text:", names SucheVolltext
  ui::Label* lblKundgaben = nullptr;  // Kundgaben: proclamations; the heading over btnHefte
  ui::PushButton* btnInstallAcrobat = nullptr;
  ui::PushButton* btnInstallSoftware = nullptr;
  ui::PushButton* btnContent = nullptr;
  ui::PushButton* btnIntroduction = nullptr;
  ui::PushButton* btnBestellformular = nullptr;        // Bestellformular: order form; "Print Order Form"
  ui::PushButton* btnHefte = nullptr;                  // Hefte: booklets; "All Translated Proclamations"
  ui::PushButton* btnThemenhefteUebersicht = nullptr;  // "Index of Theme Booklets" (Themenhefte: theme booklets)
  ui::PushButton* btnThemenSeite = nullptr;            // "Theme Booklets": opens mnuThemenhefte
  ui::PushButton* btnClose = nullptr;
  ui::PushButton* btnSearchThemes = nullptr;
  ui::PushButton* btnSearchFulltext = nullptr;
  ui::PushButton* btnSearchRevelation = nullptr;
  ui::PushButton* btnPrintRevelation = nullptr;
  ui::Edit* SucheThemen = nullptr;                // Suche: search; the theme booklet search field
  ui::Edit* SucheVolltext = nullptr;              // the full-text search field
  ui::Edit* SucheKundgabe = nullptr;              // the proclamation number field
  ui::LinkLabel* OvcURL1 = nullptr;               // the "Help" link
  std::unique_ptr<ui::Timer> Timer1;              // every 50 ms: shows the defective-CD window once the check failed
  std::unique_ptr<ui::PopupMenu> mnuThemenhefte;  // the theme booklet menu
  ui::MenuItem* mnuSubThemeBooklets1 = nullptr;   // "Theme Booklets Part 1": the first 30 booklets
  ui::MenuItem* mnuSubThemeBooklets2 = nullptr;   // "Theme Booklets Part 2": the others

  // The commands.
  ui::TActionList MainFormActionList;
  ui::TAction* cmdInstallAcrobat = nullptr;
  ui::TAction* cmdInstallSoftware = nullptr;
  ui::TAction* cmdContent = nullptr;
  ui::TAction* cmdIntroduction = nullptr;
  ui::TAction* cmdShowOrderForm = nullptr;
  ui::TAction* cmdOpenKundgaben = nullptr;         // opens All Proclamations.pdf
  ui::TAction* cmdShowThemenuebersicht = nullptr;  // opens the index of the theme booklets
  ui::TAction* cmdClose = nullptr;
  ui::TAction* cmdSearchRevelation = nullptr;
  ui::TAction* cmdPrintRevelation = nullptr;
  ui::TAction* cmdSearchThemes = nullptr;
  ui::TAction* cmdSearchFulltext = nullptr;
  ui::TAction* cmdOpenThemeBooklet = nullptr;

  // State of the window.
  bool MenuBuilt = false;
  bool FieldSelected = false;
  bool SelectOnNextClick = false;
  // The theme table's lines (title|description|numbers); none until the first
  // theme search reads it.
  std::unique_ptr<std::vector<std::string>> ThemeTable;

  // Handlers.
  void FormCreate();
  void FormActivate();
  void FormClose();
  void Timer1Timer();
  // Suchfeld: search field; the three fields share these.
  void OnSuchfeldEnter(ui::Edit& field);
  void OnSuchfeldExit(ui::Edit& field);
  void OnSuchfeldClick(ui::Edit& field);
  void SucheKundgabeKeyPress(char key);
  void SucheThemenKeyPress(char key);
  void SucheVolltextKeyPress(char key);
  void btnThemenSeiteClick();
  void OvcURL1Click();
  // The click handler of every booklet menu item; sender is the item.
  void cmdOpenThemeBookletExecute(ui::MenuItem& sender);
  void cmdSearchRevelationExecute();
  void cmdPrintRevelationExecute();
  void cmdInstallAcrobatUpdate(ui::TAction& action);
  // The two word searches (their windows and logic live with the search).
  void cmdSearchThemesExecute();
  void cmdSearchFulltextExecute();

  // Where btnThemenSeiteClick opens mnuThemenhefte, in screen coordinates.
  ui::Point ThemenMenuPosition() const;
  // Whether FormClose has run; the immediate termination skips it.
  bool FormCloseRan() const { return formCloseRan_; }

 private:
  void BindControls();
  void CreateActions();
  void CreateMenu();
  void KeyPress(ui::Edit& field, ui::TAction& command, char key);

  std::unique_ptr<ui::Form> form_;
  ui::ImageList imageList_;
  TAbUnZipper Unzip_;
  ui::Form* errorWindow_ = nullptr;
  bool formCloseRan_ = false;
};

}  // namespace veridon
