/*
 * Holds the process-wide failure flag, which starts as false before any thread runs.
 */
#include "app/state.h"

namespace veridon {

std::atomic<bool> InstallationFailed{false};

}  // namespace veridon
