// CD paths and the file system.
//
// A path is Windows-1252 text. "\" separates its parts (on POSIX systems "/"
// does too, so that an absolute system path such as the current directory can
// stand in front of a CD path). A relative path is relative to the process's
// current directory, the CD root. Resolution follows the Windows file system:
// where a part's exact name is missing, a name that differs only in letter case
// is taken. Everything above platform/ speaks these paths only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

// The native path for a path as above. Parts that cannot be found are kept as
// written (so the result names where a new file would be created).
std::filesystem::path ResolvePath(std::string_view path);

// A file "exists" when it is found and is not a folder.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// Names (not paths) of the entries of a folder that match a mask with "*" and
// "?" (matched ignoring case; "*.*" matches every name, also one without a
// dot), in the order the system lists them; folders included, "." and ".."
// not. The mask's folder part names the folder: FindFiles("C:\\tmp\\kw*.pdf").
std::vector<std::string> FindFiles(std::string_view mask);
// Whether a name matches a mask as FindFiles matches it.
bool MatchesMask(std::string_view name, std::string_view mask);

bool DeleteFile(std::string_view path);                         // false on failure
bool RenameFile(std::string_view from, std::string_view to);    // never replaces: false when `to` exists

// True when both paths name one existing file (the same file system object,
// also through another spelling or a link).
bool SameFile(std::string_view a, std::string_view b);

// The current directory as a system path in Windows-1252, without a trailing
// separator (except at a drive or file-system root).
std::string GetCurrentDir();

// The folder part of a path up to and including its last separator, and the
// name after it.
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);

}  // namespace veridon
