#include "platform/timezone.h"

namespace veridon {

// The C runtime asks the system for the zone once.
void NameLocalTimeZone() {}

}  // namespace veridon
