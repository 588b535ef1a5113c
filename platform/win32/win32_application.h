// The application object of the Windows program: operations handed to the
// main thread by posting a window message, the message loop and the
// immediate termination request.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/application.h"
#include "platform/win32/win32.h"

namespace veridon {

class Win32Application : public Application {
 public:
  // Created on the main thread, before the first window.
  Win32Application();
  ~Win32Application() override;
  Win32Application(const Win32Application&) = delete;
  Win32Application& operator=(const Win32Application&) = delete;

  // On the main thread: runs op at once. From another thread: posts op to the
  // main thread's message-only window and waits until it has run. Once the
  // program is ending a posted op that has not started is dropped and the
  // call returns; an op that has started is waited for. An exception thrown
  // by op is raised again in the calling thread.
  void RunOnMainThread(const std::function<void()>& op) override;
  // Ends the message loop once control is back in it; no window is closed.
  void Terminate() override;
  bool Terminated() const override;

  // The message loop, until Terminate or PostQuitMessage. Each message is
  // first offered to the keyboard handler (tab order, Enter and Esc of the
  // windows), which returns true when it has dealt with it.
  int Run();
  void SetKeyboardHandler(std::function<bool(MSG&)> handler) { keyboard_ = std::move(handler); }
  // Runs each time the message queue has run dry, before the loop waits.
  void SetIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

 private:
  struct Call;
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void MarkEnding();

  HWND window_ = nullptr;  // message-only, on the main thread
  DWORD mainThread_ = 0;
  std::function<bool(MSG&)> keyboard_;
  std::function<void()> idle_;
  std::mutex mutex_;  // orders posting against ending
  std::condition_variable done_;
  std::atomic<bool> ending_{false};
  std::atomic<bool> terminated_{false};
};

}  // namespace veridon
