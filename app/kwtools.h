// Path helpers used throughout the program. Windows-1252 text, except for the
// temporary directory, whose name is the system's own (a user name in any
// script) and so a native path.
#pragma once

#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace veridon {

// The user's temporary directory as the system reports it (ends in the
// separator), native. EFileError when it is refused.
NativePath GetTempDir();
// "" stays ""; a path ending in "\" is returned unchanged; any other path gets "\".
std::string AddBackslash(std::string_view path);
// The current directory with "\" always appended, also when it already ends in one.
std::string GetCurrentDirWithBackslash();

// Whether a folder (native; "" is the current directory) holds a CD: its
// control file "registry.sig" or its data archive.
bool IsCdRoot(const NativePath& folder);
// The folder the menu takes as its CD root: the current directory, as
// autorun, Explorer and a start from the drive's root give it; but when that
// holds no CD and the program's own folder does (a shortcut with another
// "Start in", a command prompt in another folder), the program's folder.
NativePath ChooseCdRoot(const NativePath& current, const NativePath& programFolder);

}  // namespace veridon
