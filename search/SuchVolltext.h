// The full-text search's result window: the proclamations that contain every
// search word, which the reader opens or prints from here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/TResultWindow.h"

class QAction;
class QLabel;
class QPushButton;

namespace veridon {

class TActionList;
class TfrmMain;
class TListBox;
class TOvcPictureLabel;

class TfrmSuchVolltext : public TResultWindow {
  Q_OBJECT
 public:
  // The client area; the window is centred on the screen.
  static constexpr int kClientWidth = 339;
  static constexpr int kClientHeight = 453;

  explicit TfrmSuchVolltext(TfrmMain& owner);
  ~TfrmSuchVolltext() override;

  // The search text as typed (Windows-1252); shown in the notice.
  void SetSearchText(const std::string& text);
  // The result lines (number + " " + title); the window owns them until it closes.
  void SetResultList(std::unique_ptr<std::vector<std::string>> list);

  const std::string& SearchText() const { return SearchText_; }
  const std::vector<std::string>* ResultList() const { return ResultList_.get(); }

  // Controls.
  TOvcPictureLabel* txtTitle = nullptr;
  QLabel* txtNotify = nullptr;
  TListBox* BegriffBox = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;

  // Actions.
  TActionList* ActionList = nullptr;
  QAction* cmdOpenRevelation = nullptr;
  QAction* cmdPrintRevelation = nullptr;
  QAction* cmdClose = nullptr;

  // Handlers.
  void FormCreate();
  void FormClose();
  void BegriffBoxDblClick();
  void cmdOpenRevelationExecute();
  void cmdPrintRevelationExecute();
  void cmdCloseExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void CreateControls();
  void CreateActions();
  std::string SelectedNumber() const;

  TfrmMain& owner_;
  std::string SearchText_;
  std::unique_ptr<std::vector<std::string>> ResultList_;
  bool placed_ = false;
};

}  // namespace veridon
