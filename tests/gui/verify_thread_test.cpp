// The verification thread against the real windows and the Qt main-thread
// calls: progress reaches the progress window, which is hidden at the end.
#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>

#include "app/state.h"
#include "platform/application.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt/qt_widgets.h"
#include "platform/ui/toolkit.h"
#include "support/event_loop.h"
#include "tests/verify/test_cd.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon::test {
namespace {

constexpr int kDeadlineMs = 30000;

// The progress window, remembering every value it was shown.
class WatchedStatusDialog : public TfrmStatusDialog {
 public:
  void UpdateStatus(const std::u16string& text, std::int32_t percent) override {
    percents.push_back(percent);
    onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    TfrmStatusDialog::UpdateStatus(text, percent);
  }
  std::vector<std::int32_t> percents;
  bool onMainThread = true;
};

class VerificationThreadTest : public CdTest {
 protected:
  void SetUp() override {
    CdTest::SetUp();
    SetApplication(std::make_unique<QtApplication>());
    previousToolkit_ = ui::SetToolkit(std::make_unique<qt::QtToolkit>());
  }
  void TearDown() override {
    // Never leave a run behind for the next test.
    EXPECT_TRUE(RunLoopUntil([] { return !TCheckInstallation::Running(); }, kDeadlineMs));
    SetStatusDialog(nullptr);
    ui::SetToolkit(std::move(previousToolkit_));
    CdTest::TearDown();
  }
  std::unique_ptr<ui::Toolkit> previousToolkit_;
};

TEST_F(VerificationThreadTest, GoodCdShowsEveryStepAndHidesTheProgressWindow) {
  Master();
  WatchedStatusDialog dialog;
  SetStatusDialog(&dialog);
  TCheckInstallation::Start();
  ASSERT_TRUE(RunLoopUntil([] { return !TCheckInstallation::Running(); }, kDeadlineMs));
  EXPECT_FALSE(IsInstallationFailed());
  EXPECT_FALSE(dialog.Form().Visible());
  EXPECT_TRUE(dialog.onMainThread);
  ASSERT_EQ(dialog.percents.size(), 55u);
  EXPECT_EQ(dialog.percents.front(), 0);
  EXPECT_EQ(dialog.percents.back(), 105);
  EXPECT_EQ(dialog.Hinweis->Caption(), "Verifying installation....");
  const auto* meter = static_cast<qt::TOvcMeter*>(qt::WidgetOf(dialog.Form(), "Fortschritt"));
  EXPECT_EQ(meter->FilledWidth(), meter->width() - 2 * ui::look::kMeterBorder);
}

TEST_F(VerificationThreadTest, TamperedCdFailsAndStillHidesTheProgressWindow) {
  Master();
  WriteWholeFile(Cd("09_data\\kws.od").string(), "changed");
  WatchedStatusDialog dialog;
  SetStatusDialog(&dialog);
  TCheckInstallation::Start();
  ASSERT_TRUE(RunLoopUntil([] { return !TCheckInstallation::Running(); }, kDeadlineMs));
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_FALSE(dialog.Form().Visible());
  EXPECT_EQ(dialog.percents.back(), 55);
}

TEST_F(VerificationThreadTest, MissingControlFileLeavesTheProgressWindowInItsStartState) {
  Master();
  fs::remove(Cd("registry.sig"));
  WatchedStatusDialog dialog;
  SetStatusDialog(&dialog);
  TCheckInstallation::Start();
  ASSERT_TRUE(RunLoopUntil([] { return !TCheckInstallation::Running(); }, kDeadlineMs));
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_TRUE(dialog.Form().Visible());
  EXPECT_TRUE(dialog.percents.empty());
  EXPECT_TRUE(dialog.Hinweis->Caption().empty());
}

TEST_F(VerificationThreadTest, RunStartedBeforeTheProgressWindowExistsReportsToItOnceItDoes) {
  Master();
  TCheckInstallation::Start();  // as FormCreate does, before the window is created
  WatchedStatusDialog dialog;
  SetStatusDialog(&dialog);
  ASSERT_TRUE(RunLoopUntil([] { return !TCheckInstallation::Running(); }, kDeadlineMs));
  EXPECT_FALSE(dialog.Form().Visible());
  ASSERT_FALSE(dialog.percents.empty());
  EXPECT_EQ(dialog.percents.back(), 105);
}

// In a child process of its own: ending the event loop is for good.
TEST_F(VerificationThreadTest, EndingTheProgramReleasesARunWaitingForTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Master();
  EXPECT_EXIT(
      {
        WatchedStatusDialog dialog;
        SetStatusDialog(&dialog);
        TCheckInstallation::Start();
        // The first report waits for the main thread, which does not serve it
        // but ends: the run must not hang on it.
        GetApplication().Terminate();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TCheckInstallation::Running() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::yield();
        }
        std::_Exit(!TCheckInstallation::Running() && dialog.percents.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veridon::test
