// The main window: the menu a reader sees when the CD starts.
#pragma once

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace veridon {

class TActionList;
class TOvcURL;

// The application title, also the main window's caption.
inline constexpr std::string_view kApplicationTitle = "Veridon";

class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  // Builds the window and runs FormCreate.
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The pictures of the commands; the result windows' actions use them too.
  const QList<QIcon>& ImageList() const { return imageList_; }
  // The ZIP reader bound to the data archive.
  TAbUnZipper& Unzip() { return Unzip_; }
  // The defective-CD window, shown by Timer1Timer once the verification failed.
  void SetErrorWindow(QWidget* window) { errorWindow_ = window; }
  QWidget* ErrorWindow() const { return errorWindow_; }

  // Controls, named as the window's description names them.
  QFrame* Panel1 = nullptr;
  QLabel* imgBackground = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* lblKundgaben = nullptr;
  QPushButton* btnInstallAcrobat = nullptr;
  QPushButton* btnInstallSoftware = nullptr;
  QPushButton* btnContent = nullptr;
  QPushButton* btnIntroduction = nullptr;
  QPushButton* btnBestellformular = nullptr;
  QPushButton* btnHefte = nullptr;
  QPushButton* btnThemenhefteUebersicht = nullptr;
  QPushButton* btnThemenSeite = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnSearchThemes = nullptr;
  QPushButton* btnSearchFulltext = nullptr;
  QPushButton* btnSearchRevelation = nullptr;
  QPushButton* btnPrintRevelation = nullptr;
  QLineEdit* SucheThemen = nullptr;
  QLineEdit* SucheVolltext = nullptr;
  QLineEdit* SucheKundgabe = nullptr;
  TOvcURL* OvcURL1 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* mnuThemenhefte = nullptr;
  QMenu* mnuSubThemeBooklets1 = nullptr;
  QMenu* mnuSubThemeBooklets2 = nullptr;

  // The commands.
  TActionList* MainFormActionList = nullptr;
  QAction* cmdInstallAcrobat = nullptr;
  QAction* cmdInstallSoftware = nullptr;
  QAction* cmdContent = nullptr;
  QAction* cmdIntroduction = nullptr;
  QAction* cmdShowOrderForm = nullptr;
  QAction* cmdOpenKundgaben = nullptr;
  QAction* cmdShowThemenuebersicht = nullptr;
  QAction* cmdClose = nullptr;
  QAction* cmdSearchRevelation = nullptr;
  QAction* cmdPrintRevelation = nullptr;
  QAction* cmdSearchThemes = nullptr;
  QAction* cmdSearchFulltext = nullptr;
  QAction* cmdOpenThemeBooklet = nullptr;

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
  void OnSuchfeldEnter(QLineEdit* field);
  void OnSuchfeldExit(QLineEdit* field);
  void OnSuchfeldClick(QLineEdit* field);
  void SucheKundgabeKeyPress(char key);
  void SucheThemenKeyPress(char key);
  void SucheVolltextKeyPress(char key);
  void btnThemenSeiteClick();
  void OvcURL1Click();
  // The click handler of every booklet menu item; sender is the item.
  void cmdOpenThemeBookletExecute(QAction* sender);
  void cmdSearchRevelationExecute();
  void cmdPrintRevelationExecute();
  void cmdInstallAcrobatUpdate(QAction& action);
  // The two word searches (their windows and logic live with the search).
  void cmdSearchThemesExecute();
  void cmdSearchFulltextExecute();

  // Where btnThemenSeiteClick opens mnuThemenhefte, in screen coordinates.
  QPoint ThemenMenuPosition() const;
  // Whether FormClose has run; the immediate termination skips it.
  bool FormCloseRan() const { return formCloseRan_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateActions();
  void CreateMenu();
  void SetTabOrder();
  QLineEdit* SearchField(QObject* object) const;
  void KeyPress(QLineEdit* field, QAction* command, char key);

  QList<QIcon> imageList_;
  TAbUnZipper Unzip_;
  QPointer<QWidget> errorWindow_;
  QLineEdit* focusedField_ = nullptr;  // the search field that was entered and not yet left
  bool formCloseRan_ = false;
};

}  // namespace veridon
