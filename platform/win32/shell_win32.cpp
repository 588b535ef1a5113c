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
  void Execute(std::string_view verb, std::string_view file, std::string_view workingDir) override {
    thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)com;
    const std::wstring wideVerb = win32::Wide(verb);
    const std::wstring wideFile = win32::WidePath(file);
    const std::wstring wideDir = win32::WidePath(workingDir);
    ShellExecuteW(nullptr, wideVerb.c_str(), wideFile.c_str(), nullptr, wideDir.empty() ? nullptr : wideDir.c_str(),
                  SW_SHOWNORMAL);
  }
};

}  // namespace

std::unique_ptr<Shell> MakeSystemShell() { return std::make_unique<SystemShell>(); }

}  // namespace veridon
