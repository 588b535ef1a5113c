// What std::terminate calls in veridon.exe: abort, without printing first.
// The C++ runtime's default handler, __gnu_cxx::__verbose_terminate_handler
// (declared in <exception>), prints the type of the uncaught exception,
// demangled, to the standard error stream, which a GUI program does not
// have; with its demangler it is 46 KB of the program, read from the disc at
// every start. Defined here, linked into the program ahead of the runtime,
// the handler only aborts, as the runtime's own does after printing, and the
// linker takes neither the runtime's handler nor the demangler. Should the
// program come to need anything else of the file the runtime keeps it in,
// the runtime's own definition comes along and the link fails on it twice.
// Only veridon.exe links this file; the tests keep the runtime's handler.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
