// What the Windows program installs before its first window: per-monitor
// DPI awareness, the application (main-thread calls by window message, the
// message loop), MessageBoxW dialogs, the ShellExecuteW shell and the Win32
// window toolkit.
#pragma once

#include <string_view>

namespace veridon::win32 {

void InstallWin32Platform(std::string_view applicationTitle);

}  // namespace veridon::win32
