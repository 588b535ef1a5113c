// The user's temporary directory.
#pragma once

#include <filesystem>
#include <string>

namespace veridon {

// On Windows the system's temporary path (with its trailing "\"). On POSIX
// systems a folder of this user's own, "veridon-<uid>" under $TMPDIR (or
// /tmp), created with mode 0700 and refused (EFileError) when it is a link or
// belongs to someone else; returned with a trailing "\". Windows-1252.
std::string SystemTempDir();

// The folder in which SystemTempDir makes or finds its own, as it stands now
// (POSIX: an absolute $TMPDIR, else /tmp; Windows: the system's temporary
// path), native.
std::filesystem::path TempBase();
// Makes `folder` (native) the base from now on, for this process and the
// programs it starts: a tool run whose temporary files must not meet those
// of another run.
void SetTempBase(const std::filesystem::path& folder);

}  // namespace veridon
