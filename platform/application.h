// The application object as the logic sees it: running an operation on the
// main thread while the caller waits, and the immediate termination request.
#pragma once

#include <functional>
#include <memory>

namespace veridon {

class Application {
 public:
  virtual ~Application() = default;
  // Runs op on the main thread and returns when it has run. From the main
  // thread itself op runs at once. Once the program is ending, op is dropped
  // and the call returns at once, so that a worker thread never hangs.
  virtual void RunOnMainThread(const std::function<void()>& op) = 0;
  // Ends the message loop once control is back in it, without closing the
  // main window (no FormClose).
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;
};

// Headless by default: operations run directly on the calling thread and
// Terminate only records the request. The program installs the Qt one.
Application& GetApplication();
void SetApplication(std::unique_ptr<Application> app);
// A new headless application, as installed by default.
std::unique_ptr<Application> MakeHeadlessApplication();

}  // namespace veridon
