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
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon {
namespace {

template <typename Done>
bool ServeUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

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
  ASSERT_TRUE(ServeUntil([&] { return ticks >= 2; }));
  EXPECT_FALSE(frmError.isVisible());

  SetInstallationFailed();
  const int ticksBefore = ticks;
  ASSERT_TRUE(ServeUntil([&] { return frmError.isVisible(); }));
  EXPECT_LE(ticks - ticksBefore, 1);  // the first tick that sees the flag
  EXPECT_FALSE(frmMain.Timer1->isActive());
  // Both verification windows may be on screen together.
  EXPECT_TRUE(frmStatusDialog.isVisible());
  EXPECT_TRUE(frmMain.isVisible());
}

}  // namespace
}  // namespace veridon
