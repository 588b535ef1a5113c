#include "platform/qt/qt_application.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>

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

QtApplication::QtApplication() : receiver_(new QObject), mainThread_(std::this_thread::get_id()) {
  QCoreApplication* app = QCoreApplication::instance();
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (app == nullptr || wakeFd_ < 0) {
    ending_ = true;
    return;
  }
  notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, receiver_);
  QObject::connect(notifier_, &QSocketNotifier::activated, receiver_, [this] { Drain(); });
  QObject::connect(app, &QCoreApplication::aboutToQuit, receiver_, [this] { MarkEnding(); }, Qt::DirectConnection);
  QObject::connect(app, &QObject::destroyed, receiver_, [this] { MarkEnding(); }, Qt::DirectConnection);
}

// The installed application is never destroyed while the program runs (see
// SetApplication); this serves tests that make their own.
QtApplication::~QtApplication() {
  MarkEnding();
  delete receiver_;
  if (wakeFd_ >= 0) close(wakeFd_);
}

void QtApplication::MarkEnding() {
  std::lock_guard lock(queueMutex_);
  ending_ = true;
}

void QtApplication::Drain() {
  std::uint64_t count = 0;
  while (read(wakeFd_, &count, sizeof count) > 0) {
  }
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
  const std::uint64_t one = 1;
  while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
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
