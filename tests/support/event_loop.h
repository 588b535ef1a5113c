// Waiting in window tests: runs the event loop (waiting, when the queue is
// empty, as the program's loop does, so that idle-time handlers run) until a
// condition holds or a deadline passes, or until the loop is ended.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace veridon::test {

inline bool RunLoopUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  if (condition()) return true;
  // processEvents rather than a nested QEventLoop: after a termination request
  // (QCoreApplication::exit) a nested loop would return at once until the
  // next exec(), and a test would wait for nothing.
  QTimer wake;  // ends each wait, so that the deadline is seen
  wake.start(10);
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return condition();
}

// Runs the application's event loop as the program does, until something
// ends it, and returns its exit code; after the deadline a watchdog ends it
// with 1. Also serves the calls queued before it, and leaves the application
// ready for the next loop.
inline int RunEventLoop(int deadlineMs = 10000) {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(deadlineMs);
  return QCoreApplication::exec();
}

}  // namespace veridon::test
