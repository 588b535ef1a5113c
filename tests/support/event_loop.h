// Waiting in window tests: runs a real event loop (one that blocks when the
// queue is empty, as the program's does) until a condition holds or a
// deadline passes.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace veridon::test {

inline bool RunLoopUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  deadline.start(timeoutMs);
  loop.exec();
  return condition();
}

}  // namespace veridon::test
