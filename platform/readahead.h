// Reading the running program's own file ahead, for a start from a CD.
#pragma once

namespace veridon {

// Reads the running program's file through once, from the start, into the
// system's file cache, and returns when it has. From a CD, where each
// seek costs about 100 ms, the pages the program touches for the first time
// then come from that sweep instead of one seek each, in whatever order the
// code happens to need them. Does nothing when the system cannot say which
// file the program is, or cannot open it.
void ReadAheadProgramFile();

}  // namespace veridon
