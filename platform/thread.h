// Scheduling of the program's own threads.
#pragma once

namespace veridon {

// Lowers the calling thread alone one priority step below normal (the
// verification runs there, behind the windows). Where the system does not
// allow it, the thread keeps its priority; nothing is reported.
void LowerCurrentThreadPriority();

}  // namespace veridon
