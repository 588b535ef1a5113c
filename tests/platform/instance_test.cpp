// One menu per disc: the claim on a CD root and the message to the running menu.
#include "platform/instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/application.h"
#include "scratch.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmpDirOverride;

// Counts the times the running menu was asked to come to the front.
class Raised {
 public:
  void Add() {
    const std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // Waits, with a deadline, until there have been n.
  bool WaitFor(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= n; });
  }
  int Count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

class DiscClaimTest : public ::testing::Test {
 protected:
  DiscClaimTest() {
    fs::create_directories(cd_);
    SetApplication(MakeHeadlessApplication());  // the request runs on the receiving thread
  }
  ScratchDir scratch_;
  TmpDirOverride tmp_{scratch_.root()};
  const fs::path cd_ = scratch_.root() / u8"диск CD Δίσκος 光盘";
};

TEST_F(DiscClaimTest, TheSameFolderUnderAnotherSpellingIsTheSameDisc) {
  fs::create_directory_symlink(cd_, scratch_.root() / "link");
  const std::string key = DiscKey(cd_);
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(DiscKey(cd_ / "."), key);
  EXPECT_EQ(DiscKey(scratch_.root() / "link"), key);
  EXPECT_NE(DiscKey(scratch_.root()), key);
  EXPECT_TRUE(DiscKey(scratch_.root() / "missing").empty());
}

// A second start while the menu builds its windows, and one after: each asks
// the running menu once to bring its window to the front, and ends.
TEST_F(DiscClaimTest, LaterStartsAskTheRunningMenuToComeToTheFront) {
  Raised raised;
  TDiscClaim first(cd_);
  ASSERT_TRUE(first.Held());
  {
    TDiscClaim early(cd_);
    EXPECT_FALSE(early.Held());
  }
  first.Announce(0, [&raised] { raised.Add(); });
  EXPECT_TRUE(raised.WaitFor(1));
  {
    TDiscClaim later(cd_ / ".");
    EXPECT_FALSE(later.Held());
  }
  EXPECT_TRUE(raised.WaitFor(2));
  EXPECT_EQ(raised.Count(), 2);
  // Another disc has a menu of its own.
  fs::create_directories(scratch_.root() / "other");
  TDiscClaim other(scratch_.root() / "other");
  EXPECT_TRUE(other.Held());
}

TEST_F(DiscClaimTest, OnceTheMenuHasEndedTheNextStartIsTheMenu) {
  { TDiscClaim first(cd_); }
  TDiscClaim next(cd_);
  EXPECT_TRUE(next.Held());
  Raised raised;
  next.Announce(0, [&raised] { raised.Add(); });
  TDiscClaim again(cd_);
  EXPECT_FALSE(again.Held());
  EXPECT_TRUE(raised.WaitFor(1));
}

}  // namespace
}  // namespace veridon
