// The user's temporary directory.
#pragma once

#include <string>

namespace veridon {

// On Windows the system's temporary path (with its trailing "\"). On POSIX
// systems a folder of this user's own, "veridon-<uid>" under $TMPDIR (or
// /tmp), created with mode 0700 and refused (EFileError) when it is a link or
// belongs to someone else; returned with a trailing "\". Windows-1252.
std::string SystemTempDir();

}  // namespace veridon
