// The theme booklet search's result window: the matching booklets, the
// description of the selected one and its proclamations, which the reader
// opens or prints from here. Its layout is data (Layout()), its behaviour the
// handlers below, built by the window seam.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/actions.h"
#include "platform/ui/controls.h"
#include "platform/ui/glyphs.h"

namespace veridon {

class TAbUnZipper;

class TfrmSuchThemen {
 public:
  static ui::FormDesc Layout();

  // owner: the window it belongs to (the main window); images: the pictures
  // its actions show; unzip: the data archive the print command reads.
  TfrmSuchThemen(ui::Form* owner, const ui::ImageList& images, TAbUnZipper& unzip);
  ~TfrmSuchThemen();
  TfrmSuchThemen(const TfrmSuchThemen&) = delete;
  TfrmSuchThemen& operator=(const TfrmSuchThemen&) = delete;

  ui::Form& Form() { return *form_; }
  // Shows the window modal; returns once it has closed.
  void ShowModal() { form_->ShowModal(); }

  // The search text as typed (Windows-1252); shown in the notice.
  void SetSearchText(const std::string& text);
  // The matching ThemeTable entries, in table order; the window owns them.
  void SetResultList(std::unique_ptr<std::vector<std::string>> list);

  const std::string& SearchText() const { return SearchText_; }
  const std::vector<std::string>* ResultList() const { return ResultList_.get(); }

  // Controls.
  ui::Label* txtTitle = nullptr;      // the shadowed title
  ui::Label* txtNotify = nullptr;     // the notice with the search text
  ui::Label* txtDef1 = nullptr;       // the heading over Subtitle
  ui::Memo* Subtitle = nullptr;       // the selected booklet's description
  ui::Label* txtDef2 = nullptr;       // the heading over X
  ui::ListBox* BegriffBox = nullptr;  // Begriff: term; the matching booklets' titles
  ui::ListBox* X = nullptr;           // the selected booklet's proclamations (result lines)
  ui::PushButton* BitBtn1 = nullptr;  // Close
  ui::PushButton* BitBtn2 = nullptr;  // Open
  ui::PushButton* BitBtn3 = nullptr;  // Print

  // Actions.
  ui::TActionList ActionList;
  ui::TAction* cmdClose = nullptr;
  ui::TAction* cmdOpen = nullptr;
  ui::TAction* cmdPrint = nullptr;
  ui::TAction* cmdSync = nullptr;  // fills Subtitle and X from the selected booklet

  // Handlers.
  void FormCreate();
  void BegriffBoxClick();
  void xDblClick();  // X's double click: cmdOpen
  void cmdSyncExecute();
  void cmdOpenExecute();
  void cmdPrintExecute();
  void cmdCloseExecute();

 private:
  // The proclamation number of X's selected line; empty when none is selected.
  std::string SelectedNumber() const;

  std::unique_ptr<ui::Form> form_;
  TAbUnZipper& unzip_;
  std::string SearchText_;
  std::unique_ptr<std::vector<std::string>> ResultList_;
};

}  // namespace veridon
