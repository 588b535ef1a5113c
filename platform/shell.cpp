/*
 * Holds the process's one replaceable shell, and a shell that records requests instead of running
 * them.
 */
#include "platform/shell.h"

namespace veridon {
namespace {

std::unique_ptr<Shell>& Installed() {
  static auto* shell = new std::unique_ptr<Shell>(MakeSystemShell());
  return *shell;
}

}  // namespace

Shell& GetShell() { return *Installed(); }

void SetShell(std::unique_ptr<Shell> shell) {
  // Null is ignored; otherwise the previous shell is destroyed and references to it from GetShell
  // dangle.
  if (shell) Installed() = std::move(shell);
}

void RecordingShell::Execute(std::string_view verb, const NativePath& file,
                             const NativePath& workingDir) {
  requests.push_back({std::string(verb), file, workingDir});
}

}  // namespace veridon
