// A signal that one thread raises to wake another thread's event loop: the
// loop watches Handle() for readability (POSIX: a file descriptor that a
// socket notifier can watch; Windows: an event object's handle) and calls
// Clear() when it has woken. Raising it several times before the loop wakes
// wakes it once. Raise and Clear may be called from any thread.
#pragma once

#include <cstdint>

namespace veridon {

class TWakeup {
 public:
  TWakeup();  // Valid() is false when the system could not make one
  ~TWakeup();
  TWakeup(const TWakeup&) = delete;
  TWakeup& operator=(const TWakeup&) = delete;

  bool Valid() const { return handle_ != -1; }
  std::intptr_t Handle() const { return handle_; }
  void Raise();
  void Clear();

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace veridon
