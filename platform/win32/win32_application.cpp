/*
 * Runs the main thread's message loop and carries operations of other threads into it. A worker
 * posts a shared Call to a message-only window and sleeps on done_ until the window procedure has
 * run it or the program is ending. mutex_ guards the Call's flags and the change to ending, so an
 * operation either starts before the end and is waited for, or never runs.
 */
#include "platform/win32/win32_application.h"

#include <exception>

namespace veridon {
namespace {

constexpr UINT kCallMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr wchar_t kClassName[] = L"VeridonMainThreadCalls";

}  // namespace

struct Win32Application::Call {
  std::function<void()> op;
  bool started = false;
  bool finished = false;
  std::exception_ptr error;
};

Win32Application::Win32Application() : mainThread_(GetCurrentThreadId()) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Application::WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // fails harmlessly when registered by an earlier instance
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  // Messages sent while the window is being created find no object yet and go to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Application::~Win32Application() {
  // Waiting workers are released first; then the window loses its pointer, so a late call is freed
  // but not run.
  MarkEnding();
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void Win32Application::MarkEnding() {
  std::lock_guard lock(mutex_);
  ending_.store(true);
  done_.notify_all();
}

void Win32Application::RunOnMainThread(const std::function<void()>& op) {
  if (GetCurrentThreadId() == mainThread_) {
    op();
    return;
  }
  auto call = std::make_shared<Call>();
  call->op = op;
  std::unique_lock lock(mutex_);
  // Posting under the same lock as MarkEnding leaves no gap in which the end could be missed
  // before the wait.
  if (ending_.load()) return;
  // The message carries a reference of its own, released by the window
  // procedure or, when the message is never served, by nobody: a few bytes
  // lost at exit are better than a call freed under a waiting thread.
  auto* carried = new std::shared_ptr<Call>(call);
  if (!PostMessageW(window_, kCallMessage, 0, reinterpret_cast<LPARAM>(carried))) {
    delete carried;
    return;
  }
  done_.wait(lock, [&] { return call->finished || (ending_.load() && !call->started); });
  if (call->finished && call->error) std::rethrow_exception(call->error);
}

LRESULT CALLBACK Win32Application::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Application*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == kCallMessage) {
    // Taken over before the tests below, so that the reference is freed on each way out.
    std::unique_ptr<std::shared_ptr<Call>> carried(reinterpret_cast<std::shared_ptr<Call>*>(lp));
    Call& call = **carried;
    if (self == nullptr) return 0;
    {
      std::lock_guard lock(self->mutex_);
      if (self->ending_.load()) return 0;
      call.started = true;
    }
    std::exception_ptr error;
    try {
      // Run without the lock, so that other threads can post meanwhile and op may itself end the
      // program.
      call.op();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(self->mutex_);
    call.error = error;
    call.finished = true;
    self->done_.notify_all();
    return 0;
  }
  if (msg == kQuitMessage) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Win32Application::Terminate() {
  terminated_.store(true);
  if (GetCurrentThreadId() == mainThread_) {
    PostQuitMessage(0);
  } else {
    // PostQuitMessage acts on the calling thread's queue, so another thread has to ask the main
    // thread to call it.
    PostMessageW(window_, kQuitMessage, 0, 0);
  }
}

bool Win32Application::Terminated() const { return terminated_.load(); }

int Win32Application::Run() {
  MSG msg;
  int code = 0;
  for (;;) {
    // Peeked without removal, so GetMessageW still fetches the message, as well as one the idle
    // handler has posted.
    if (idle_ && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) idle_();
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (keyboard_ && keyboard_(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // From here on the program is ending: a worker thread's call is dropped.
  MarkEnding();
  return code;
}

}  // namespace veridon
