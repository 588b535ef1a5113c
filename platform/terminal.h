// Whether the program's output goes to a terminal, where a line that is
// rewritten in place (progress) makes sense.
#pragma once

namespace veridon {

enum class StandardStream { Output, Error };

bool IsTerminal(StandardStream stream);

}  // namespace veridon
