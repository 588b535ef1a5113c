// Main-thread calls by window message and the end of the message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/win32/win32_application.h"

namespace veridon {
namespace {

TEST(Win32Application, AWorkersCallRunsOnTheMainThreadWhileItWaits) {
  Win32Application app;
  const DWORD mainThread = GetCurrentThreadId();
  DWORD ranOn = 0;
  bool returned = false;
  std::thread worker([&] {
    app.RunOnMainThread([&] { ranOn = GetCurrentThreadId(); });
    returned = ranOn != 0;  // the call has run by the time it returns
    app.Terminate();
  });
  EXPECT_EQ(app.Run(), 0);
  worker.join();
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(app.Terminated());
}

TEST(Win32Application, AnErrorOfTheCallReachesTheCaller) {
  Win32Application app;
  std::string caught;
  std::thread worker([&] {
    try {
      app.RunOnMainThread([] { throw std::runtime_error("unreadable"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    app.Terminate();
  });
  app.Run();
  worker.join();
  EXPECT_EQ(caught, "unreadable");
}

// Once the loop has ended, a worker's call is dropped instead of waiting for
// a main thread that serves no more messages.
TEST(Win32Application, CallsAfterTheEndReturnAtOnceWithoutRunning) {
  Win32Application app;
  app.Terminate();
  app.Run();
  std::atomic<bool> ran{false};
  std::thread worker([&] { app.RunOnMainThread([&] { ran = true; }); });
  worker.join();
  EXPECT_FALSE(ran.load());
}

TEST(Win32Application, OnTheMainThreadACallRunsAtOnce) {
  Win32Application app;
  bool ran = false;
  app.RunOnMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace veridon
