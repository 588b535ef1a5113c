// The desktop's verbs on a file: "open" and "print". The result is never examined.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

class Shell {
 public:
  virtual ~Shell() = default;
  // Carries out verb on file (a bare name or a full path, Windows-1252) with
  // workingDir as the working directory, the window shown normally.
  virtual void Execute(std::string_view verb, std::string_view file, std::string_view workingDir) = 0;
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
    std::string file;
    std::string workingDir;
    bool operator==(const Request&) const = default;
  };
  void Execute(std::string_view verb, std::string_view file, std::string_view workingDir) override;
  std::vector<Request> requests;
};

}  // namespace veridon
