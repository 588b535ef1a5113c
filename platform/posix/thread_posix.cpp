#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)  // defined by the C library's headers above
#include <malloc.h>
#endif

namespace veridon {

// On Linux a thread has a nice value of its own, addressed by its thread id;
// one step below normal is one more than the current value.
void LowerCurrentThreadPriority() {
#if defined(__linux__)
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, tid, current + 1);
#endif
}

// glibc's malloc_trim walks every arena, not only the caller's, and gives
// back the free pages inside them as well as those at their ends.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

// The diagnostic channel drains its queue in an at_quick_exit handler.
void EndProcessNow(int code) {
  std::fflush(nullptr);
  std::quick_exit(code);
}

}  // namespace veridon
