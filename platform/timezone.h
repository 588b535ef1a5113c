// The local time zone, which converting the archives' DOS times reads.
#pragma once

namespace veridon {

// Makes reading the local zone cheap for every conversion to come. On POSIX
// systems, with TZ unset, the C library looks at /etc/localtime again for
// every conversion (one status query per archive entry); naming that same
// zone file in TZ lets it read the file once. Windows needs nothing. Called
// before main, while no other thread can read the environment.
void NameLocalTimeZone();

}  // namespace veridon
