// The application object of the Qt program: operations handed to the main
// thread through its event loop, and the immediate termination request.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/application.h"

class QObject;
class QSocketNotifier;

namespace veridon {

class TWakeup;

class QtApplication : public Application {
 public:
  // Created on the main thread once the QApplication exists. The program
  // counts as ending from the moment its event loop quits (aboutToQuit), the
  // QApplication is destroyed, or Terminate is called.
  QtApplication();
  ~QtApplication() override;
  QtApplication(const QtApplication&) = delete;
  QtApplication& operator=(const QtApplication&) = delete;

  // On the main thread: runs op at once. From another thread: queues op to
  // the main thread and waits until it has run. Once the program is ending a
  // queued op that has not started is dropped, and the call returns; an op
  // that has started is waited for. An exception thrown by op is raised again
  // in the calling thread.
  void RunOnMainThread(const std::function<void()>& op) override;
  // Asks the event loop to end (QCoreApplication::exit(0)) once control is
  // back in it; no window is closed.
  void Terminate() override;
  bool Terminated() const override;
  bool Ending() const { return ending_.load(); }

 private:
  struct Call;
  void MarkEnding();
  void Drain();
  void Serve(const std::shared_ptr<Call>& call);

  // Calls reach the main thread through a queue of this object's own and a
  // wake-up signal (platform/wakeup.h) that the main thread's event loop
  // watches with a socket notifier. The
  // other thread never touches a Qt object, so every hand-over goes through
  // the mutex below.
  QObject* receiver_;  // on the main thread
  QSocketNotifier* notifier_ = nullptr;
  std::unique_ptr<TWakeup> wakeup_;
  std::thread::id mainThread_;
  std::mutex queueMutex_;  // guards queue_ and orders queueing against ending
  std::deque<std::shared_ptr<Call>> queue_;
  std::atomic<bool> ending_{false};
  std::atomic<bool> terminated_{false};
};

}  // namespace veridon
