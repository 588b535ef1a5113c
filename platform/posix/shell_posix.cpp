// The shell's verbs on POSIX desktops: "open" through xdg-open, "print"
// through CUPS lp, started detached and never waited for.
#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/debuglog.h"

extern char** environ;

namespace veridon {
namespace {


// The desktop's programs for the two verbs. Each gets the file as its one
// argument, never through a shell command line.
const char* ProgramFor(std::string_view verb) {
  if (verb == "open") return "xdg-open";
  if (verb == "print") return "lp";
  return nullptr;
}

class SystemShell : public Shell {
 public:
  void Execute(std::string_view verb, const std::filesystem::path& file,
               const std::filesystem::path& workingDir) override {
    const char* program = ProgramFor(verb);
    if (program == nullptr) return;
    std::error_code ec;
    const std::filesystem::path dir = workingDir.empty() ? workingDir : std::filesystem::absolute(workingDir, ec);
    // A bare name is found in the working directory, as the Windows shell
    // finds it; the program is given an absolute path, so that no file name
    // can be taken for an option.
    const bool bare = !file.has_parent_path() && !file.has_root_directory();
    const std::filesystem::path target = std::filesystem::absolute(bare ? workingDir / file : file, ec);
    Spawn(program, dir, target);
  }

 private:
  static void Spawn(const char* program, const std::filesystem::path& dir, const std::filesystem::path& target) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A process group of its own: the viewer outlives an interrupt of the menu.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::string arg0 = program;
    std::string arg1 = target.string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      DebugLog.MessageWithData("Shell: cannot start program", program);
      return;
    }
    // The result is never examined, but the child is reaped so that no
    // zombie stays behind; the waiting happens off the caller's thread.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
};

}  // namespace

std::unique_ptr<Shell> MakeSystemShell() { return std::make_unique<SystemShell>(); }

}  // namespace veridon
