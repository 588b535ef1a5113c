/*
 * Points TZ at the system's local-time file unless TZ is already set.
 */
#include "platform/timezone.h"

#include <cstdlib>

namespace veridon {

void NameLocalTimeZone() {
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace veridon
