// Path helpers used throughout the program. Windows-1252 text.
#pragma once

#include <string>
#include <string_view>

namespace veridon {

// The user's temporary directory as the system reports it (ends in "\").
std::string GetTempDir();
// "" stays ""; a path ending in "\" is returned unchanged; any other path gets "\".
std::string AddBackslash(std::string_view path);
// The current directory with "\" always appended, also when it already ends in one.
std::string GetCurrentDirWithBackslash();

}  // namespace veridon
