// The desktop's verbs on a file: "open" and "print". The result is never examined.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

class Shell {
 public:
  virtual ~Shell() = default;
  // Carries out verb on file (a bare name, found in the working directory, or
  // a full path) with workingDir as the working directory, the window shown
  // normally. Both are native paths, handed to the system as they are.
  virtual void Execute(std::string_view verb, const std::filesystem::path& file,
                       const std::filesystem::path& workingDir) = 0;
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
    std::filesystem::path file;
    std::filesystem::path workingDir;
    bool operator==(const Request&) const = default;
  };
  void Execute(std::string_view verb, const std::filesystem::path& file,
               const std::filesystem::path& workingDir) override;
  std::vector<Request> requests;
};

}  // namespace veridon
