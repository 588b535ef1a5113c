#include "platform/thread.h"

#include "platform/win32/win32.h"

#include <cstdio>
#include <cstdlib>

namespace veridon {

// THREAD_PRIORITY_BELOW_NORMAL is the step below THREAD_PRIORITY_NORMAL.
void LowerCurrentThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

// The C runtime's heap gives whole free regions back by itself.
void ReturnFreedMemory() {}

// OutputDebugString delivers at once; nothing is left to hand on.
void EndProcessNow(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace veridon
