#include "verify/autorun_error.h"

#include <string>

#include "app/autorun_resource.h"
#include "app/documents.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/shell.h"
#include "platform/ui/toolkit.h"

namespace veridon {
namespace {

using ui::ControlKind;

// The shell's "open" on a CD file in its own folder. The result is not
// examined and InstallationFailed is not tested: these files must open even
// on a defective CD.
void OpenCdFile(const std::string& relative) {
  const DocumentRequest request = MakeDocumentRequest(CurrentFolder(), relative);
  GetShell().Execute("open", request.name, request.workingDir);
}

}  // namespace

ui::FormDesc TfrmError::Layout() {
  ui::FormDesc desc;
  desc.name = "frmError";
  desc.caption = "Wrong CD";
  // A tool window: a small caption bar with a close button only.
  desc.border = ui::FormBorder::ToolWindow;
  desc.size = {kClientWidth, kClientHeight};
  desc.placement = ui::FormPlacement::CentreOfDesktop;
  desc.font = {.family = "Arial", .pixels = 11};
  // An alert: a screen reader reads the message when the window appears.
  desc.role = ui::FormRole::Alert;
  desc.description = LoadResString(resDefectiveMessage);
  desc.controls = {
      {.name = "TntLabel1", .kind = ControlKind::Label, .rect = {0, 4, 775, 36},
       .font = {.family = "Arial", .pixels = 32}, .alignment = ui::Alignment::Centre},
      // A bitmap of 248 x 369 drawn unscaled from its top-left corner; the box clips the rest.
      {.name = "Image1", .kind = ControlKind::Picture, .rect = {16, 48, 241, 297},
       .picture = ui::PictureId::DefectiveCd},
      {.name = "Information", .kind = ControlKind::Label, .rect = {272, 48, 489, 305},
       .font = {.family = "Arial", .pixels = 16, .bold = true}, .wordWrap = true},
      {.name = "txtProblems", .kind = ControlKind::Label, .rect = {16, 352, 241, 41}, .wordWrap = true},
      {.name = "btnAcrobat", .kind = ControlKind::PushButton, .rect = {64, 400, 153, 28}, .tabOrder = 2,
       .glyph = ui::glyphErrorAcrobat},
      {.name = "btnPrint", .kind = ControlKind::PushButton, .rect = {448, 400, 153, 28}, .tabOrder = 1,
       .glyph = ui::glyphErrorPrint},
      {.name = "btnClose", .kind = ControlKind::PushButton, .rect = {608, 400, 153, 28}, .tabOrder = 0,
       .glyph = ui::glyphErrorClose},
  };
  return desc;
}

TfrmError::TfrmError() : form_(ui::GetToolkit().CreateForm(Layout(), nullptr)) {
  ui::Form& f = *form_;
  TntLabel1 = &f.Get<ui::Label>("TntLabel1");
  Image1 = &f.Get<ui::Picture>("Image1");
  Information = &f.Get<ui::Label>("Information");
  txtProblems = &f.Get<ui::Label>("txtProblems");
  btnAcrobat = &f.Get<ui::PushButton>("btnAcrobat");
  btnPrint = &f.Get<ui::PushButton>("btnPrint");
  btnClose = &f.Get<ui::PushButton>("btnClose");
  btnClose->OnClick = [this] { btnCloseClick(); };
  btnPrint->OnClick = [this] { btnPrintClick(); };
  btnAcrobat->OnClick = [this] { btnAcrobatClick(); };
  // The first in the tab order has the focus when the window is shown.
  btnClose->SetFocus();
  FormCreate();
}

TfrmError::~TfrmError() = default;

void TfrmError::FormCreate() {
  form_->SetBackground(ui::Colour::Rgb(250, 239, 216));
  form_->SetCaption(LoadResString(resCdDefectiveCaption));
  TntLabel1->SetCaption(LoadResString(resCdDefectiveHeading));
  Information->SetCaption(LoadResString(resDefectiveMessage));
  txtProblems->SetCaption(LoadResString(resNeedAdobeReader));
  btnAcrobat->SetCaption(LoadResString(resErrInstallAcrobat));
  btnPrint->SetCaption(LoadResString(resErrPrintOrderForm));
  btnClose->SetCaption(LoadResString(resErrCloseWindow));
}

void TfrmError::btnCloseClick() { GetApplication().Terminate(); }

void TfrmError::btnPrintClick() { OpenCdFile(LoadResString(resOrderFormPath)); }

void TfrmError::btnAcrobatClick() { OpenCdFile(LoadResString(resAdobeInstallerPath)); }

}  // namespace veridon
