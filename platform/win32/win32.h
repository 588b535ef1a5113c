// <windows.h> for the platform's Windows files, and the conversions between
// the system's Windows-1252 text and the UTF-16 of the wide-character calls.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The "A"/"W" macros that share a name with the platform's own functions.
#undef DeleteFile
#undef MessageBox
#undef GetCurrentDirectory

#include <string>
#include <string_view>

namespace veridon::win32 {

std::wstring Wide(std::string_view ansi);
std::string Ansi(std::wstring_view wide);
// A path as the wide-character calls take it: "/" written as "\".
std::wstring WidePath(std::string_view path);
// The system's text for an error code (GetLastError), in Windows-1252.
std::string ErrorText(DWORD error);
// The volume and the index of the file or folder at path: what names it
// whatever path leads to it. False when the path opens nothing.
bool FileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info);

}  // namespace veridon::win32
