// Start-up as the program does it: the main window, the progress window and
// the defective-CD window, and the main window's timer showing the last once
// the verification has failed.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/autorun_main.h"
#include "app/state.h"
#include "platform/dialogs.h"
#include "support/event_loop.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon {
namespace {

constexpr int kDeadlineMs = 10000;

class StartupWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallationFailed.store(false);
    SetDialogs(std::make_unique<RecordingDialogs>());  // no data archive here
  }
  void TearDown() override { InstallationFailed.store(false); }
};

TEST_F(StartupWindowsTest, DefectiveCdWindowAppearsAtTheTimerTickAfterTheFlag) {
  TfrmMain frmMain;
  TfrmStatusDialog frmStatusDialog;
  TfrmError frmError;
  frmMain.SetErrorWindow(&frmError);
  frmMain.show();
  EXPECT_EQ(frmMain.Timer1->interval(), 50);
  // Ticks go by without a failure: nothing happens.
  int ticks = 0;
  QObject::connect(frmMain.Timer1, &QTimer::timeout, [&ticks] { ++ticks; });
  ASSERT_TRUE(test::RunLoopUntil([&] { return ticks >= 2; }, kDeadlineMs));
  EXPECT_FALSE(frmError.isVisible());

  SetInstallationFailed();
  const int ticksBefore = ticks;
  ASSERT_TRUE(test::RunLoopUntil([&] { return frmError.isVisible(); }, kDeadlineMs));
  EXPECT_LE(ticks - ticksBefore, 1);  // the first tick that sees the flag
  EXPECT_FALSE(frmMain.Timer1->isActive());
  // Both verification windows may be on screen together.
  EXPECT_TRUE(frmStatusDialog.isVisible());
  EXPECT_TRUE(frmMain.isVisible());
}

}  // namespace
}  // namespace veridon
