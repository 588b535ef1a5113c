// Path helpers used throughout the program. Windows-1252 text, except for the
// temporary directory, whose name is the system's own (a user name in any
// script) and so a native path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veridon {

// The user's temporary directory as the system reports it (ends in the
// separator), native. EFileError when it is refused.
std::filesystem::path GetTempDir();
// "" stays ""; a path ending in "\" is returned unchanged; any other path gets "\".
std::string AddBackslash(std::string_view path);
// The current directory with "\" always appended, also when it already ends in one.
std::string GetCurrentDirWithBackslash();

}  // namespace veridon
