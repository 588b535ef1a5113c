/*
 * Asks the C runtime whether descriptor 1 or 2 is a terminal.
 */
#include "platform/terminal.h"

#include <io.h>

namespace veridon {

bool IsTerminal(StandardStream stream) { return _isatty(stream == StandardStream::Output ? 1 : 2) != 0; }

}  // namespace veridon
