#include "platform/application.h"

#include <gtest/gtest.h>

#include "platform/dialogs.h"

namespace veridon {
namespace {

TEST(HeadlessApplication, RunsOperationsDirectlyUntilTerminated) {
  const auto owned = MakeHeadlessApplication();
  Application& app = *owned;
  int runs = 0;
  // Without an event loop the operation runs inside the call, so the count can be checked at once.
  app.RunOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(app.Terminated());
  app.Terminate();
  EXPECT_TRUE(app.Terminated());
  // Once the program is ending, operations are dropped.
  app.RunOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(SetApplication, InstallsAndKeepsTheEarlierOneAlive) {
  struct Counting : Application {
    void RunOnMainThread(const std::function<void()>& op) override {
      ++calls;
      op();
    }
    void Terminate() override {}
    bool Terminated() const override { return false; }
    int calls = 0;
  };
  // Taken before the replacement, to be used again after it.
  Application& before = GetApplication();
  auto owned = std::make_unique<Counting>();
  Counting* counting = owned.get();
  SetApplication(std::move(owned));
  GetApplication().RunOnMainThread([] {});
  EXPECT_EQ(counting->calls, 1);
  // A reference taken earlier (as a running thread holds it) stays valid.
  EXPECT_NO_FATAL_FAILURE(before.Terminated());
}

TEST(RecordingDialogs, KeepsEveryBox) {
  auto owned = std::make_unique<RecordingDialogs>();
  RecordingDialogs* dialogs = owned.get();
  SetDialogs(std::move(owned));
  GetDialogs().ErrorBox("Veridon", "The revelation numbered 77 doesn't exist");
  GetDialogs().InformationBox("Veridon", "no word");
  GetDialogs().ErrorReport("boom");
  // Boxes are kept in call order, so the index identifies the call.
  ASSERT_EQ(dialogs->boxes.size(), 3u);
  EXPECT_EQ(dialogs->boxes[0].kind, "error");
  EXPECT_EQ(dialogs->boxes[0].text, "The revelation numbered 77 doesn't exist");
  EXPECT_EQ(dialogs->boxes[1].kind, "information");
  EXPECT_EQ(dialogs->boxes[2].kind, "report");
  EXPECT_EQ(dialogs->boxes[2].text, "boom");
}

}  // namespace
}  // namespace veridon
