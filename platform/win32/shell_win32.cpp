// The shell's verbs through ShellExecuteW.
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "platform/shell.h"
#include "platform/win32/win32.h"

namespace veridon {
namespace {

using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// shell32.dll is loaded on the first verb, not with the program: it is one
// of the largest of Windows' DLLs, and a reader who only looks at the menu
// never needs it. Taken from the system folder by its full path, so that no
// file of that name beside the program or in the current directory (the
// disc) can stand in for it.
ShellExecuteFn ShellExecuteEntry() {
  static const ShellExecuteFn entry = [] {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return static_cast<ShellExecuteFn>(nullptr);
    const HMODULE shell32 = LoadLibraryW((std::wstring(system, n) + L"\\shell32.dll").c_str());
    if (shell32 == nullptr) return static_cast<ShellExecuteFn>(nullptr);
    return reinterpret_cast<ShellExecuteFn>(reinterpret_cast<void*>(GetProcAddress(shell32, "ShellExecuteW")));
  }();
  return entry;
}

class SystemShell : public Shell {
 public:
  // No owner window, no parameters, the working directory as given and the
  // window shown normally. ShellExecute may hand the file to a shell
  // extension, which needs COM on the calling thread.
  void Execute(std::string_view verb, const NativePath& file,
               const NativePath& workingDir) override {
    thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)com;
    const std::wstring wideVerb = win32::Wide(verb);
    // "/" as the shell writes it, "\\".
    const std::wstring wideDir = NativePath(workingDir).make_preferred().wstring();
    // A bare name is the file of that name in the working directory. It is
    // handed over with that folder in front: Wine's ShellExecute looks for a
    // bare name in the process's current directory only and otherwise takes
    // it for a web address ("0182.html" becomes http://0182.html).
    std::wstring wideFile = NativePath(file).make_preferred().wstring();
    if (!wideDir.empty() && wideFile.find_first_of(L"\\/:") == std::wstring::npos) {
      wideFile = (wideDir.back() == L'\\' ? wideDir : wideDir + L"\\") + wideFile;
    }
    const ShellExecuteFn shellExecute = ShellExecuteEntry();
    if (shellExecute == nullptr) return;
    shellExecute(nullptr, wideVerb.c_str(), wideFile.c_str(), nullptr, wideDir.empty() ? nullptr : wideDir.c_str(),
                 SW_SHOWNORMAL);
  }
};

}  // namespace

std::unique_ptr<Shell> MakeSystemShell() { return std::make_unique<SystemShell>(); }

}  // namespace veridon
