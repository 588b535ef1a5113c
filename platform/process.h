// Running another program and waiting for it (the publisher's tools only; the
// menu hands documents to the shell instead, platform/shell.h).
#pragma once

#include <string>
#include <vector>

#include "platform/native_path.h"

namespace veridon {

// Runs the program args[0], found on the search path, with the arguments
// args[1...] passed as they are (no command-line shell), its standard output
// and error written to the new file `log`, and waits for it to end. Returns
// its exit status, or -1 when it did not end normally. std::runtime_error
// when it cannot be started.
int RunProgram(const std::vector<std::string>& args, const NativePath& log);

// Whether RunProgram would find the program `name` on the search path.
bool ProgramFound(const std::string& name);

// Replaces this process by the program at `program` (a native path), with
// the arguments args (args[0] is the name it runs under); buffered output is
// flushed first. Returns only by std::runtime_error, when it cannot.
[[noreturn]] void ReplaceProcess(const NativePath& program, const std::vector<std::string>& args);

}  // namespace veridon
