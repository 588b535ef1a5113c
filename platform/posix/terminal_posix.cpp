/*
 * Tells whether standard output or standard error is a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace veridon {

bool IsTerminal(StandardStream stream) {
  return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace veridon
