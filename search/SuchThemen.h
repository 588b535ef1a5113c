// The theme booklet search's result window: the matching booklets, the
// description of the selected one and its proclamations, which the reader
// opens or prints from here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/TResultWindow.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace veridon {

class TActionList;
class TfrmMain;
class TListBox;
class TOvcPictureLabel;

class TfrmSuchThemen : public TResultWindow {
  Q_OBJECT
 public:
  // The frame's outer size; the window is centred on the desktop.
  static constexpr int kWidth = 696;
  static constexpr int kHeight = 410;

  // owner: the main window, whose pictures the actions show and whose data
  // archive the print command reads.
  explicit TfrmSuchThemen(TfrmMain& owner);
  ~TfrmSuchThemen() override;

  // The search text as typed (Windows-1252); shown in the notice.
  void SetSearchText(const std::string& text);
  // The matching ThemeTable entries, in table order; the window owns them.
  void SetResultList(std::unique_ptr<std::vector<std::string>> list);

  const std::string& SearchText() const { return SearchText_; }
  const std::vector<std::string>* ResultList() const { return ResultList_.get(); }

  // Controls.
  TOvcPictureLabel* txtTitle = nullptr;
  QLabel* txtNotify = nullptr;
  QLabel* txtDef1 = nullptr;
  QPlainTextEdit* Subtitle = nullptr;
  QLabel* txtDef2 = nullptr;
  TListBox* BegriffBox = nullptr;
  TListBox* X = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;

  // Actions.
  TActionList* ActionList = nullptr;
  QAction* cmdClose = nullptr;
  QAction* cmdOpen = nullptr;
  QAction* cmdPrint = nullptr;
  QAction* cmdSync = nullptr;

  // Handlers.
  void FormCreate();
  void BegriffBoxClick();
  void xDblClick();
  void cmdSyncExecute();
  void cmdOpenExecute();
  void cmdPrintExecute();
  void cmdCloseExecute();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreateActions();
  // The proclamation number of X's selected line; empty when none is selected.
  std::string SelectedNumber() const;

  TfrmMain& owner_;
  std::string SearchText_;
  std::unique_ptr<std::vector<std::string>> ResultList_;
  bool placed_ = false;
};

}  // namespace veridon
