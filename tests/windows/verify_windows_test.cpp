// The progress window and the defective-CD window, and start-up with all
// three windows, on the recording toolkit.
#include <gtest/gtest.h>

#include <memory>

#include "app/autorun_main.h"
#include "app/autorun_resource.h"
#include "app/booklets.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "support/recording_windows.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon {
namespace {

using test::Rec;
using ui::RecordingForm;
using ui::RecordingPushButton;

// Members are built before SetUp runs and destroyed after TearDown, so windows_ is in place
// whenever a test body creates or destroys a window.
class VerifyWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating a main window here must not verify whatever folder the test
    // runs in.
    SetVerificationStarter([] {});
    // Ownership moves into SetShell, so the raw pointer is taken first. Tests read the recorded
    // requests through shell_, which holds good only while this shell stays installed.
    auto shell = std::make_unique<RecordingShell>();
    shell_ = shell.get();
    SetShell(std::move(shell));
    SetDialogs(std::make_unique<RecordingDialogs>());  // no data archive here
    InstallationFailed.store(false);
  }
  // InstallationFailed outlives a single test. Clearing it here as well as in SetUp keeps a test
  // that sets it from affecting later ones, even those outside this fixture.
  void TearDown() override { InstallationFailed.store(false); }
  // The cast is to a reference, so a form that is not a recording one throws std::bad_cast instead
  // of giving a null to dereference.
  RecordingForm& Form(ui::Form& form) { return dynamic_cast<RecordingForm&>(form); }

  test::RecordingWindows windows_;
  RecordingShell* shell_ = nullptr;
};

TEST_F(VerifyWindowsTest, StatusDialogShownAtCreationInTheWorkAreasBottomLeftCorner) {
  // The work area has to be set before the dialog is built, because the dialog takes its position
  // at creation. The left edge of 40 is deliberately not 0: a position counted from it would come
  // out as 56, not 16.
  windows_.Toolkit().workArea = ui::Rect{40, 0, 984, 740};
  TfrmStatusDialog dialog;
  RecordingForm& form = Form(dialog.Form());
  const ui::FormDesc& desc = form.Desc();
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(desc.showWithoutActivating);
  // Left 16 whatever the work area's left edge; the bottom 16 above its bottom.
  EXPECT_EQ(form.Bounds(), (ui::Rect{16, 740 - 65 - 16, 316, 65}));
  EXPECT_EQ(form.Caption(), "Checking for genuine CD....");
  EXPECT_EQ(desc.border, ui::FormBorder::None);
  EXPECT_TRUE(desc.stayOnTop);
  EXPECT_EQ(desc.opacity, 192);
  EXPECT_EQ(desc.background, ui::Colour::Of(ui::SystemColour::ButtonFace));
  EXPECT_EQ(desc.font, (ui::Font{.family = "Tahoma", .pixels = 11}));
  // Size without the border: 312 by 61 plus 2 on each side gives the 316 by 65 of the bounds
  // above.
  EXPECT_EQ(desc.size, (ui::Size{312, 61}));
  EXPECT_EQ(desc.innerBorder, 2);
  EXPECT_EQ(dialog.Hinweis->Bounds(), (ui::Rect{8, 8, 300, 33}));
  EXPECT_EQ(dialog.Fortschritt->Bounds(), (ui::Rect{8, 48, 300, 8}));
  EXPECT_TRUE(desc.Find("Hinweis")->wordWrap);
  EXPECT_TRUE(dialog.Hinweis->Caption().empty());
  EXPECT_EQ(dialog.Fortschritt->Value(), 0);
}

TEST_F(VerifyWindowsTest, StatusDialogWithoutAWorkAreaAt50And50) {
  windows_.Toolkit().workArea.reset();
  TfrmStatusDialog dialog;
  EXPECT_EQ(dialog.Form().Bounds().left, 50);
  EXPECT_EQ(dialog.Form().Bounds().top, 50);
}

TEST_F(VerifyWindowsTest, StatusDialogUpdateDrawsAtOnceAndHide) {
  TfrmStatusDialog dialog;
  dialog.UpdateStatus(u"Verifying installation \u2026", 73);
  // Compared as UTF-16, since the ellipsis lies outside ASCII.
  EXPECT_EQ(Rec<ui::RecordingLabel>(dialog.Hinweis).WideCaption(), u"Verifying installation \u2026");
  EXPECT_EQ(dialog.Fortschritt->Value(), 73);
  // Exactly one repaint of each control for one UpdateStatus call: the new text and value are
  // drawn within the call, not left for a later paint.
  EXPECT_EQ(Rec<ui::RecordingLabel>(dialog.Hinweis).repaints, 1);
  EXPECT_EQ(Rec<ui::RecordingMeter>(dialog.Fortschritt).repaints, 1);
  dialog.HideStatusDialog();
  EXPECT_FALSE(dialog.Form().Visible());
}

TEST_F(VerifyWindowsTest, MeterFillsTheClampedShare) {
  TfrmStatusDialog dialog;
  auto& meter = Rec<ui::RecordingMeter>(dialog.Fortschritt);
  // The meter is 300 wide, and 2 of that is not available for filling, which leaves 298.
  const int inner = 300 - 2;
  // Integer division rounds down: 1 gives 298 * 1 / 100 = 2 pixels and 55 gives 163. The outer
  // values show the clamping, -5 filling nothing and 105 the full 298.
  for (const auto& [value, percent] : {std::pair{-5, 0}, {0, 0}, {1, 1}, {55, 55}, {100, 100}, {105, 100}}) {
    meter.SetValue(value);
    EXPECT_EQ(meter.Value(), value);  // stored as given
    EXPECT_EQ(meter.FilledWidth(), inner * percent / 100) << value;
  }
}

TEST_F(VerifyWindowsTest, ErrorWindowCreatedHiddenWithItsLayoutAndTexts) {
  TfrmError window;
  RecordingForm& form = Form(window.Form());
  const ui::FormDesc& desc = form.Desc();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(desc.border, ui::FormBorder::ToolWindow);
  EXPECT_EQ(desc.size, (ui::Size{775, 446}));
  EXPECT_EQ(desc.placement, ui::FormPlacement::CentreOfDesktop);
  EXPECT_EQ(form.Caption(), "CD defective");
  // An alert whose message a screen reader reads as it appears.
  EXPECT_EQ(desc.role, ui::FormRole::Alert);
  EXPECT_EQ(desc.description, LoadResString(resDefectiveMessage));
  EXPECT_EQ(form.Background(), ui::Colour::Rgb(250, 239, 216));
  EXPECT_EQ(desc.font, (ui::Font{.family = "Arial", .pixels = 11}));

  struct Control {
    ui::Control* control;
    ui::Rect place;
  };
  for (const auto& [control, place] :
       {Control{window.TntLabel1, {0, 4, 775, 36}}, Control{window.Image1, {16, 48, 241, 297}},
        Control{window.Information, {272, 48, 489, 305}}, Control{window.txtProblems, {16, 352, 241, 41}},
        Control{window.btnAcrobat, {64, 400, 153, 28}}, Control{window.btnPrint, {448, 400, 153, 28}},
        Control{window.btnClose, {608, 400, 153, 28}}}) {
    EXPECT_EQ(control->Bounds(), place) << control->Name();
  }
  EXPECT_EQ(window.TntLabel1->Caption(), "This CD is defective!");
  EXPECT_EQ(desc.Find("TntLabel1")->font.pixels, 32);
  EXPECT_EQ(desc.Find("TntLabel1")->alignment, ui::Alignment::Centre);
  EXPECT_EQ(window.txtProblems->Caption(), LoadResString(resNeedAdobeReader));
  EXPECT_EQ(window.Information->Caption().rfind("This CD is defective or has been tampered with.", 0), 0u);
  EXPECT_EQ(desc.Find("Information")->font, (ui::Font{.family = "Arial", .pixels = 16, .bold = true}));
  EXPECT_EQ(window.btnAcrobat->Caption(), "Install Adobe Reader");
  EXPECT_EQ(window.btnPrint->Caption(), "Print Order Form");
  EXPECT_EQ(window.btnClose->Caption(), "Close Window");
  EXPECT_EQ(desc.Find("btnAcrobat")->glyph, ui::glyphErrorAcrobat);
  EXPECT_EQ(desc.Find("btnPrint")->glyph, ui::glyphErrorPrint);
  EXPECT_EQ(desc.Find("btnClose")->glyph, ui::glyphErrorClose);
  EXPECT_EQ(window.Image1->Shown(), ui::PictureId::DefectiveCd);
}

TEST_F(VerifyWindowsTest, ErrorWindowTabOrderRunsCloseThenPrintThenAcrobatAndEnterClicks) {
  // The tab order is the reverse of the order on screen, where Acrobat is at 64, Print at 448 and
  // Close at 608. Controls created or listed from left to right would fail here.
  TfrmError window;
  RecordingForm& form = Form(window.Form());
  window.Form().Show();
  // Shown, it has the keyboard: the first button of its tab order has the focus.
  EXPECT_TRUE(window.btnClose->Focused());
  form.Tab();
  EXPECT_TRUE(window.btnPrint->Focused());
  form.Tab();
  EXPECT_TRUE(window.btnAcrobat->Focused());
  // Enter on the focused button clicks it, as Space does.
  Rec<RecordingPushButton>(window.btnAcrobat).PressKey();
  // ASSERT rather than EXPECT, because the next line indexes the vector and must not run if it is
  // empty.
  ASSERT_EQ(shell_->requests.size(), 1u);
  EXPECT_EQ(shell_->requests[0].file, "AdbeRdr709_en_US.exe");
}

TEST_F(VerifyWindowsTest, PrintAndAcrobatOpenTheirFilesEvenAfterAFailedVerification) {
  SetInstallationFailed();
  TfrmError window;
  window.Form().Show();
  Rec<RecordingPushButton>(window.btnPrint).Click();
  Rec<RecordingPushButton>(window.btnAcrobat).Click();
  const std::filesystem::path root = CurrentFolder();
  ASSERT_EQ(shell_->requests.size(), 2u);
  EXPECT_EQ(shell_->requests[0], (RecordingShell::Request{"open", "OrderFormLetter.en.pdf", root / "02_Contents" / ""}));
  EXPECT_EQ(shell_->requests[1], (RecordingShell::Request{"open", "AdbeRdr709_en_US.exe", root / "01_Readme" / ""}));
  EXPECT_EQ(windows_.App().terminations, 0);
  EXPECT_TRUE(window.Form().Visible());  // both leave the window open
}

TEST_F(VerifyWindowsTest, CloseWindowEndsTheProgramAndClosingItOnlyHidesIt) {
  TfrmError window;
  window.Form().Show();
  // Closing the form and pressing btnClose are different paths. The first hides the window and
  // leaves it usable, which the second Show relies on; the button asks the application to
  // terminate, which the recording application merely counts.
  window.Form().Close();
  EXPECT_FALSE(window.Form().Visible());
  EXPECT_EQ(windows_.App().terminations, 0);
  window.Form().Show();
  Rec<RecordingPushButton>(window.btnClose).Click();
  EXPECT_EQ(windows_.App().terminations, 1);
  EXPECT_TRUE(shell_->requests.empty());
}

TEST_F(VerifyWindowsTest, DefectiveCdWindowAppearsAtTheTimerTickAfterTheFlag) {
  BuildBookletCatalogue();
  TfrmMain frmMain;
  TfrmStatusDialog frmStatusDialog(&frmMain.Form());
  TfrmError frmError;
  frmMain.SetErrorWindow(&frmError.Form());
  frmMain.Form().Show();
  ui::RecordingTimer& timer = *windows_.Toolkit().Timers().at(0);
  // Ticks go by without a failure: nothing happens.
  timer.Tick();
  timer.Tick();
  EXPECT_FALSE(frmError.Form().Visible());

  SetInstallationFailed();
  timer.Tick();
  EXPECT_TRUE(frmError.Form().Visible());
  EXPECT_FALSE(timer.Enabled());
  // It takes the keyboard: the main window's fields do not get Enter now.
  EXPECT_TRUE(frmError.btnClose->Focused());
  // Both verification windows may be on screen together.
  EXPECT_TRUE(frmStatusDialog.Form().Visible());
  EXPECT_TRUE(frmMain.Form().Visible());
}

}  // namespace
}  // namespace veridon
