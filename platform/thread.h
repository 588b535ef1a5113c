// Scheduling of the program's own threads.
#pragma once

namespace veridon {

// Lowers the calling thread alone one priority step below normal (the
// verification runs there, behind the windows). Where the system does not
// allow it, the thread keeps its priority; nothing is reported.
void LowerCurrentThreadPriority();

// Gives the memory that the program has freed back to the system, as far as
// the allocator can: a thread that has ended leaves the pages it allocated
// and freed resident in its own pool until then. Costs about a millisecond;
// for the end of a long run, not for a loop.
void ReturnFreedMemory();

// Ends the process at once with `code`, without running destructors: a
// thread still running (the verification) must not see anything destroyed
// under it. What the diagnostic channel has queued is handed on first where
// its transport needs that.
[[noreturn]] void EndProcessNow(int code);

}  // namespace veridon
