// The full-text search's result window: the proclamations that contain every
// search word, which the reader opens or prints from here. Its layout is data
// (Layout()), its behaviour the handlers below, built by the window seam.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/actions.h"
#include "platform/ui/controls.h"
#include "platform/ui/glyphs.h"

namespace veridon {

class TAbUnZipper;

class TfrmSuchVolltext {
 public:
  static ui::FormDesc Layout();

  // owner: the window it belongs to (the main window); images: the pictures
  // its actions show; unzip: the data archive the print command reads.
  TfrmSuchVolltext(ui::Form* owner, const ui::ImageList& images, TAbUnZipper& unzip);
  ~TfrmSuchVolltext();
  TfrmSuchVolltext(const TfrmSuchVolltext&) = delete;
  TfrmSuchVolltext& operator=(const TfrmSuchVolltext&) = delete;

  ui::Form& Form() { return *form_; }
  // Shows the window modal; returns once it has closed.
  void ShowModal() { form_->ShowModal(); }

  // The search text as typed (Windows-1252); shown in the notice.
  void SetSearchText(const std::string& text);
  // The result lines (number + " " + title); the window owns them until it closes.
  void SetResultList(std::unique_ptr<std::vector<std::string>> list);

  const std::string& SearchText() const { return SearchText_; }
  const std::vector<std::string>* ResultList() const { return ResultList_.get(); }

  // Controls.
  ui::Label* txtTitle = nullptr;      // the shadowed title
  ui::Label* txtNotify = nullptr;     // the notice with the search text
  ui::ListBox* BegriffBox = nullptr;  // Begriff: term; the proclamations found (result lines)
  ui::PushButton* BitBtn1 = nullptr;  // Open
  ui::PushButton* BitBtn2 = nullptr;  // Print
  ui::PushButton* BitBtn3 = nullptr;  // Close

  // Actions.
  ui::TActionList ActionList;
  ui::TAction* cmdOpenRevelation = nullptr;
  ui::TAction* cmdPrintRevelation = nullptr;
  ui::TAction* cmdClose = nullptr;

  // Handlers.
  void FormCreate();
  void FormClose();
  void BegriffBoxDblClick();
  void cmdOpenRevelationExecute();
  void cmdPrintRevelationExecute();
  void cmdCloseExecute();

 private:
  std::string SelectedNumber() const;

  std::unique_ptr<ui::Form> form_;
  TAbUnZipper& unzip_;
  std::string SearchText_;
  std::unique_ptr<std::vector<std::string>> ResultList_;
};

}  // namespace veridon
