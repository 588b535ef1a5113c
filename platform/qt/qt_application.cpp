#include "platform/qt/qt_application.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>

#include "platform/wakeup.h"

namespace veridon {

// One operation handed to the main thread. The state changes under `mutex`:
// Pending -> Running -> Done on the main thread, or Pending -> Cancelled by
// whichever thread first sees that the program is ending.
struct QtApplication::Call {
  enum class State { Pending, Running, Done, Cancelled };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Pending;
  std::function<void()> op;
  std::exception_ptr error;
};

QtApplication::QtApplication()
    : receiver_(new QObject), wakeup_(std::make_unique<TWakeup>()), mainThread_(std::this_thread::get_id()) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !wakeup_->Valid()) {
    ending_ = true;
    return;
  }
  notifier_ = new QSocketNotifier(static_cast<qintptr>(wakeup_->Handle()), QSocketNotifier::Read, receiver_);
  QObject::connect(notifier_, &QSocketNotifier::activated, receiver_, [this] { Drain(); });
  QObject::connect(app, &QCoreApplication::aboutToQuit, receiver_, [this] { MarkEnding(); }, Qt::DirectConnection);
  QObject::connect(app, &QObject::destroyed, receiver_, [this] { MarkEnding(); }, Qt::DirectConnection);
}

// The installed application is never destroyed while the program runs (see
// SetApplication); this serves tests that make their own.
QtApplication::~QtApplication() {
  MarkEnding();
  delete receiver_;
}

void QtApplication::MarkEnding() {
  std::lock_guard lock(queueMutex_);
  ending_ = true;
}

void QtApplication::Drain() {
  wakeup_->Clear();
  std::deque<std::shared_ptr<Call>> calls;
  {
    std::lock_guard lock(queueMutex_);
    calls.swap(queue_);
  }
  for (const auto& call : calls) Serve(call);
}

void QtApplication::Serve(const std::shared_ptr<Call>& call) {
  {
    std::lock_guard lock(call->mutex);
    if (call->state != Call::State::Pending) return;
    // The windows that op would touch may be going already.
    if (ending_) {
      call->state = Call::State::Cancelled;
      call->changed.notify_all();
      return;
    }
    call->state = Call::State::Running;
  }
  std::exception_ptr error;
  try {
    call->op();
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard lock(call->mutex);
  call->error = error;
  call->state = Call::State::Done;
  call->changed.notify_all();
}

void QtApplication::RunOnMainThread(const std::function<void()>& op) {
  if (ending_) return;
  if (std::this_thread::get_id() == mainThread_) {
    op();
    return;
  }
  auto call = std::make_shared<Call>();
  call->op = op;
  {
    std::lock_guard lock(queueMutex_);
    if (ending_) return;
    queue_.push_back(call);
  }
  wakeup_->Raise();
  // The main thread may stop serving its loop at any moment, so the wait
  // looks at the ending flag again and again instead of blocking for good.
  std::unique_lock lock(call->mutex);
  for (;;) {
    switch (call->state) {
      case Call::State::Done:
        if (call->error) std::rethrow_exception(call->error);
        return;
      case Call::State::Cancelled:
        return;
      case Call::State::Pending:
        if (ending_) {
          call->state = Call::State::Cancelled;
          return;
        }
        break;
      case Call::State::Running:
        break;
    }
    call->changed.wait_for(lock, std::chrono::milliseconds(10));
  }
}

void QtApplication::Terminate() {
  terminated_ = true;
  MarkEnding();
  // Posted, so that the loop ends when control is back in it, also when the
  // request comes before the loop has started.
  QMetaObject::invokeMethod(receiver_, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool QtApplication::Terminated() const { return terminated_.load(); }

}  // namespace veridon
