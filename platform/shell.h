// The desktop's verbs on a file: "open" and "print". The result is never examined.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace veridon {

class Shell {
 public:
  virtual ~Shell() = default;
  // Carries out verb on file (a bare name, found in the working directory, or
  // a full path) with workingDir as the working directory, the window shown
  // normally. Both are native paths, handed to the system as they are.
  virtual void Execute(std::string_view verb, const NativePath& file,
                       const NativePath& workingDir) = 0;
};

// The shell installed for the process (the system's unless a test installed
// another). Installed once at start, before a second thread exists.
Shell& GetShell();
void SetShell(std::unique_ptr<Shell> shell);
// Windows: ShellExecuteW. Linux: xdg-open for "open", CUPS lp for "print";
// started detached, never waited for.
std::unique_ptr<Shell> MakeSystemShell();

class RecordingShell : public Shell {
 public:
  struct Request {
    std::string verb;
    NativePath file;
    NativePath workingDir;
    bool operator==(const Request&) const = default;
  };
  void Execute(std::string_view verb, const NativePath& file,
               const NativePath& workingDir) override;
  std::vector<Request> requests;
};

}  // namespace veridon
