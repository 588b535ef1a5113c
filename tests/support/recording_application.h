// An application object for tests: operations run at once, where they are
// asked for, and termination requests are counted instead of ending anything.
#pragma once

#include <atomic>
#include <functional>

#include "platform/application.h"

namespace veridon::test {

class RecordingApplication : public Application {
 public:
  void RunOnMainThread(const std::function<void()>& op) override { op(); }
  void Terminate() override { ++terminations; }
  bool Terminated() const override { return terminations > 0; }
  std::atomic<int> terminations{0};
};

}  // namespace veridon::test
