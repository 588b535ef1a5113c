/*
 * Checks how TActionList drives its actions and the buttons bound to them: an action carries an
 * operation and an optional update handler, and a bound button mirrors its text and enabled state.
 * Handlers run through UpdateActions or by themselves when the event queue is empty, and an
 * exception from an operation ends up in a dialog.
 */
#include "app/widgets/ActionList.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/dialogs.h"
#include "support/event_loop.h"

namespace veridon {
namespace {

class ActionListTest : public ::testing::Test {
 protected:
  // Ownership passes to SetDialogs, and the raw pointer is kept only to look at the recorded
  // boxes.
  ActionListTest() {
    auto dialogs = std::make_unique<RecordingDialogs>();
    dialogs_ = dialogs.get();
    SetDialogs(std::move(dialogs));
  }
  RecordingDialogs* dialogs_ = nullptr;
  TActionList list_{{}};
};

// The handler tries to enable the action, but without an operation it stays disabled even after an
// update.
TEST_F(ActionListTest, ActionWithoutOperationStaysDisabledAndItsButtonGreyed) {
  QAction* none = list_.Add("cmdNone", "Nothing", -1, {}, [](QAction& a) { a.setEnabled(true); });
  QPushButton button;
  BindButton(button, *none);
  list_.UpdateActions();
  EXPECT_FALSE(none->isEnabled());
  EXPECT_FALSE(button.isEnabled());
  EXPECT_EQ(button.text(), "Nothing");
}

TEST_F(ActionListTest, ButtonFollowsItsActionAndRunsIt) {
  int runs = 0;
  bool enable = true;
  QAction* action = list_.Add("cmdRun", "Run", -1, [&runs] { ++runs; }, [&enable](QAction& a) { a.setEnabled(enable); });
  QPushButton button;
  BindButton(button, *action);
  button.click();
  EXPECT_EQ(runs, 1);

  // Changing the flag alone has no effect until the handlers run; after that, a click no longer
  // reaches the operation and the count stays at 1.
  enable = false;
  list_.UpdateActions();
  EXPECT_FALSE(button.isEnabled());
  button.click();
  EXPECT_EQ(runs, 1);

  action->setText("Run again");
  EXPECT_EQ(button.text(), "Run again");
}

TEST_F(ActionListTest, UpdateHandlersRunWhenTheEventQueueRunsDry) {
  int updates = 0;
  list_.Add("cmdWatch", "Watch", -1, [] {}, [&updates](QAction&) { ++updates; });
  // UpdateActions is not called here; the event loop alone must lead to the handler.
  EXPECT_TRUE(test::RunLoopUntil([&] { return updates > 0; }));
}

TEST_F(ActionListTest, AnErrorLetThroughIsReportedAndTheProgramGoesOn) {
  QAction* failing = list_.Add("cmdFail", "Fail", -1, [] { throw std::runtime_error("File not found"); });
  // The exception must not leave trigger, or the test would end here.
  failing->trigger();
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].kind, "report");
  EXPECT_EQ(dialogs_->boxes[0].text, "File not found");
}

}  // namespace
}  // namespace veridon
