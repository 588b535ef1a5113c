// The actions of the window seam, on the recording toolkit: the same for every
// toolkit, so tested once here.
#include "platform/ui/actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/recording/recording_toolkit.h"

namespace veridon::ui {
namespace {

// Describes a form with a single push button; the tests find it again by the name btnRun.
FormDesc OneButton() {
  FormDesc desc;
  desc.name = "frmTest";
  desc.size = {100, 50};
  ControlDesc button;
  button.name = "btnRun";
  button.kind = ControlKind::PushButton;
  button.rect = {8, 8, 80, 25};
  button.tabOrder = 0;
  desc.controls.push_back(button);
  return desc;
}

class ActionListTest : public ::testing::Test {
 protected:
  ActionListTest() {
    auto dialogs = std::make_unique<RecordingDialogs>();
    // The plain pointer is taken before ownership moves away, so the tests can still read the
    // recorded boxes.
    dialogs_ = dialogs.get();
    SetDialogs(std::move(dialogs));
    auto toolkit = std::make_unique<RecordingToolkit>();
    toolkit_ = toolkit.get();
    // Keeps the toolkit that was set before, for the destructor to put back.
    previous_ = SetToolkit(std::move(toolkit));
    form_ = toolkit_->CreateForm(OneButton(), nullptr);
    list_ = std::make_unique<TActionList>();
  }
  ~ActionListTest() override {
    // The list and the form go while the recording toolkit still exists: it created the form and
    // runs the list's update handlers. Only then is the former toolkit put back.
    list_.reset();
    form_.reset();
    SetToolkit(std::move(previous_));
  }
  RecordingPushButton& Button() { return form_->Get<RecordingPushButton>("btnRun"); }

  RecordingDialogs* dialogs_ = nullptr;
  RecordingToolkit* toolkit_ = nullptr;
  std::unique_ptr<Toolkit> previous_;
  std::unique_ptr<Form> form_;
  std::unique_ptr<TActionList> list_;
};

TEST_F(ActionListTest, ActionWithoutOperationStaysDisabledAndItsButtonGreyed) {
  // The empty operation keeps the action disabled, although both its update handler and the call
  // below try to enable it.
  TAction& none = list_->Add("cmdNone", "Nothing", -1, {}, [](TAction& a) { a.SetEnabled(true); });
  BindButton(Button(), none);
  toolkit_->RunIdle();
  none.SetEnabled(true);
  EXPECT_FALSE(none.Enabled());
  EXPECT_FALSE(Button().Enabled());
  EXPECT_EQ(Button().Caption(), "Nothing");
}

TEST_F(ActionListTest, ButtonFollowsItsActionAndRunsIt) {
  int runs = 0;
  bool enable = true;
  TAction& action = list_->Add("cmdRun", "Run", -1, [&runs] { ++runs; }, [&enable](TAction& a) { a.SetEnabled(enable); });
  BindButton(Button(), action);
  // No idle run has taken place yet, so an action with an operation is enabled from the start.
  Button().Click();
  EXPECT_EQ(runs, 1);
  // Space or Enter on the focused button clicks it too.
  Button().SetFocus();
  Button().PressKey();
  EXPECT_EQ(runs, 2);

  enable = false;
  // The changed flag takes effect only here, when the update handler runs.
  toolkit_->RunIdle();
  EXPECT_FALSE(Button().Enabled());
  Button().Click();
  action.Execute();
  EXPECT_EQ(runs, 2);

  action.SetCaption("Run again");
  // A new caption reaches the button at once, without an idle run.
  EXPECT_EQ(Button().Caption(), "Run again");
}

TEST_F(ActionListTest, UpdateHandlersRunWhenTheQueueRunsDryUntilTheListGoes) {
  int updates = 0;
  list_->Add("cmdWatch", "Watch", -1, [] {}, [&updates](TAction&) { ++updates; });
  toolkit_->RunIdle();
  toolkit_->RunIdle();
  EXPECT_EQ(updates, 2);
  // The list must take its handler off the toolkit as it goes, or the next idle run would call
  // into a destroyed object.
  list_.reset();
  toolkit_->RunIdle();
  EXPECT_EQ(updates, 2);
}

TEST_F(ActionListTest, AnErrorLetThroughIsReportedAndTheProgramGoesOn) {
  TAction& failing = list_->Add("cmdFail", "Fail", -1, [] { throw std::runtime_error("File not found"); });
  failing.Execute();
  // Execute has returned normally, and the exception has become exactly one box.
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].kind, "report");
  EXPECT_EQ(dialogs_->boxes[0].text, "File not found");
}

TEST(RecordingForm, GetRefusesAControlOfAnotherKindOrName) {
  RecordingToolkit toolkit;
  const std::unique_ptr<Form> form = toolkit.CreateForm(OneButton(), nullptr);
  EXPECT_NO_THROW(form->Get<PushButton>("btnRun"));
  // A wrong kind and an unknown name both throw, so callers get a usable reference or none at all.
  EXPECT_THROW(form->Get<Edit>("btnRun"), std::logic_error);
  EXPECT_THROW(form->Get<PushButton>("btnOther"), std::logic_error);
}

}  // namespace
}  // namespace veridon::ui
