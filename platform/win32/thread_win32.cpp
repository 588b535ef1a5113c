#include "platform/thread.h"

#include "platform/win32/win32.h"

namespace veridon {

// THREAD_PRIORITY_BELOW_NORMAL is the step below THREAD_PRIORITY_NORMAL.
void LowerCurrentThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace veridon
