#include "platform/win32/win32_dialogs.h"

#include "platform/win32/win32.h"

namespace veridon {
namespace {

// Modal to the thread's active window, with the one button "OK". MessageBoxW
// wraps a long text over several lines by itself.
void Show(UINT icon, std::string_view title, std::string_view text) {
  MessageBoxW(GetActiveWindow(), win32::Wide(text).c_str(), win32::Wide(title).c_str(), MB_OK | icon);
}

}  // namespace

void Win32Dialogs::ErrorBox(std::string_view title, std::string_view text) { Show(MB_ICONERROR, title, text); }

void Win32Dialogs::InformationBox(std::string_view title, std::string_view text) {
  Show(MB_ICONINFORMATION, title, text);
}

void Win32Dialogs::ErrorReport(std::string_view text) { Show(MB_ICONERROR, title_, text); }

}  // namespace veridon
