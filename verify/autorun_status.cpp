#include "verify/autorun_status.h"

#include "app/autorun_resource.h"
#include "platform/ui/toolkit.h"

namespace veridon {

ui::FormDesc TfrmStatusDialog::Layout() {
  ui::FormDesc desc;
  desc.name = "frmStatusDialog";
  desc.border = ui::FormBorder::None;
  desc.size = {kClientWidth, kClientHeight};
  desc.innerBorder = kInnerBorder;
  desc.placement = ui::FormPlacement::Explicit;
  desc.background = ui::Colour::Of(ui::SystemColour::ButtonFace);
  desc.font = {.family = "Tahoma", .pixels = 11};
  desc.stayOnTop = true;
  desc.opacity = 192;
  // The menu keeps the focus while this window is up.
  desc.showWithoutActivating = true;
  desc.controls = {
      {.name = "Hinweis", .kind = ui::ControlKind::Label, .rect = {8, 8, 300, 33}, .wordWrap = true,
       .transparent = true},
      {.name = "Fortschritt", .kind = ui::ControlKind::Meter, .rect = {8, 48, 300, 8}},
  };
  // A screen reader names the meter as the window's caption does.
  desc.Find("Fortschritt")->accessibleName = LoadResString(resCheckingGenuineCd);
  return desc;
}

TfrmStatusDialog::TfrmStatusDialog(ui::Form* owner) : form_(ui::GetToolkit().CreateForm(Layout(), owner)) {
  Hinweis = &form_->Get<ui::Label>("Hinweis");
  Fortschritt = &form_->Get<ui::Meter>("Fortschritt");
  FormCreate();
  form_->Show();
}

TfrmStatusDialog::~TfrmStatusDialog() {
  // Reports would otherwise reach a destroyed window; a different sink registered since then stays
  // in place.
  if (StatusDialog() == this) SetStatusDialog(nullptr);
}

void TfrmStatusDialog::FormCreate() {
  Fortschritt->SetValue(0);
  // Bottom-left corner of the work area: left 16 whatever the work area's
  // left edge, bottom 16 pixels above the work area's bottom edge.
  if (const std::optional<ui::Rect> work = ui::GetToolkit().WorkArea()) {
    // With a work area bottom of 1040 and a height of 61, the top is 1040 - 61 - 16 = 963.
    form_->MoveTo(16, work->Bottom() - form_->Bounds().height - 16);
  } else {
    form_->MoveTo(50, 50);
  }
  form_->SetCaption(LoadResString(resCheckingGenuineCd));
}

void TfrmStatusDialog::UpdateStatus(const std::u16string& text, std::int32_t percent) {
  Hinweis->SetWideCaption(text);
  Hinweis->Repaint();
  Fortschritt->SetValue(percent);
  Fortschritt->Repaint();
}

// The form and its registration survive, and a later UpdateStatus does not show it again.
void TfrmStatusDialog::HideStatusDialog() { form_->Hide(); }

}  // namespace veridon
