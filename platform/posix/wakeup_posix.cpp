/*
 * Wakes a waiting thread through one eventfd: Raise adds one to its counter, which makes the
 * handle readable, and Clear reads the counter back to zero, so several raises become one wake-up.
 */
#include "platform/wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace veridon {

// An eventfd: readable while its counter is above zero.
TWakeup::TWakeup() : handle_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeup::~TWakeup() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void TWakeup::Raise() {
  if (handle_ < 0) return;
  const eventfd_t one = 1;
  while (::write(static_cast<int>(handle_), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TWakeup::Clear() {
  if (handle_ < 0) return;
  eventfd_t value = 0;
  (void)::read(static_cast<int>(handle_), &value, sizeof value);
}

}  // namespace veridon
