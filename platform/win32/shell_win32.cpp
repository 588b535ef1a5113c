// The shell's verbs through ShellExecuteW.
#include <objbase.h>
#include <shellapi.h>

#include "platform/shell.h"
#include "platform/win32/win32.h"

namespace veridon {
namespace {

class SystemShell : public Shell {
 public:
  // No owner window, no parameters, the working directory as given and the
  // window shown normally. ShellExecute may hand the file to a shell
  // extension, which needs COM on the calling thread.
  void Execute(std::string_view verb, const std::filesystem::path& file,
               const std::filesystem::path& workingDir) override {
    thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)com;
    const std::wstring wideVerb = win32::Wide(verb);
    // "/" as the shell writes it, "\\".
    const std::wstring wideDir = std::filesystem::path(workingDir).make_preferred().wstring();
    // A bare name is the file of that name in the working directory. It is
    // handed over with that folder in front: Wine's ShellExecute looks for a
    // bare name in the process's current directory only and otherwise takes
    // it for a web address ("0182.html" becomes http://0182.html).
    std::wstring wideFile = std::filesystem::path(file).make_preferred().wstring();
    if (!wideDir.empty() && wideFile.find_first_of(L"\\/:") == std::wstring::npos) {
      wideFile = (wideDir.back() == L'\\' ? wideDir : wideDir + L"\\") + wideFile;
    }
    ShellExecuteW(nullptr, wideVerb.c_str(), wideFile.c_str(), nullptr, wideDir.empty() ? nullptr : wideDir.c_str(),
                  SW_SHOWNORMAL);
  }
};

}  // namespace

std::unique_ptr<Shell> MakeSystemShell() { return std::make_unique<SystemShell>(); }

}  // namespace veridon
