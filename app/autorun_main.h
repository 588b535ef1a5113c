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
#include "platform/zip.h"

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
  ui::Panel* Panel1 = nullptr;
  ui::Picture* imgBackground = nullptr;
  ui::Label* Label1 = nullptr;
  ui::Label* Label2 = nullptr;
  ui::Label* Label3 = nullptr;
  ui::Label* Label4 = nullptr;
  ui::Label* Label5 = nullptr;
  ui::Label* Label6 = nullptr;
  ui::Label* lblKundgaben = nullptr;
  ui::PushButton* btnInstallAcrobat = nullptr;
  ui::PushButton* btnInstallSoftware = nullptr;
  ui::PushButton* btnContent = nullptr;
  ui::PushButton* btnIntroduction = nullptr;
  ui::PushButton* btnBestellformular = nullptr;
  ui::PushButton* btnHefte = nullptr;
  ui::PushButton* btnThemenhefteUebersicht = nullptr;
  ui::PushButton* btnThemenSeite = nullptr;
  ui::PushButton* btnClose = nullptr;
  ui::PushButton* btnSearchThemes = nullptr;
  ui::PushButton* btnSearchFulltext = nullptr;
  ui::PushButton* btnSearchRevelation = nullptr;
  ui::PushButton* btnPrintRevelation = nullptr;
  ui::Edit* SucheThemen = nullptr;
  ui::Edit* SucheVolltext = nullptr;
  ui::Edit* SucheKundgabe = nullptr;
  ui::LinkLabel* OvcURL1 = nullptr;
  std::unique_ptr<ui::Timer> Timer1;
  std::unique_ptr<ui::PopupMenu> mnuThemenhefte;
  ui::MenuItem* mnuSubThemeBooklets1 = nullptr;
  ui::MenuItem* mnuSubThemeBooklets2 = nullptr;

  // The commands.
  ui::TActionList MainFormActionList;
  ui::TAction* cmdInstallAcrobat = nullptr;
  ui::TAction* cmdInstallSoftware = nullptr;
  ui::TAction* cmdContent = nullptr;
  ui::TAction* cmdIntroduction = nullptr;
  ui::TAction* cmdShowOrderForm = nullptr;
  ui::TAction* cmdOpenKundgaben = nullptr;
  ui::TAction* cmdShowThemenuebersicht = nullptr;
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
