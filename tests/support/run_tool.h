// Runs the veridon-cd program from a test, as a separate process, its
// standard output and error captured in files of a folder the test owns.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace veridon::test {

struct ToolResult {
  int status = -1;  // the exit status; -1 when it did not run or did not exit
  std::string out;
  std::string err;
};

// Runs program (RunTool) or veridon-cd (RunVeridonCd) with args. The captured output is written
// to stdout.txt and stderr.txt in outputDir, replacing what was there; with
// stdoutFile, standard output goes to that file instead (/dev/full).
inline ToolResult RunTool(const std::string& program, const std::filesystem::path& outputDir,
                          std::vector<std::string> args, const std::string& stdoutFile = {}) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = stdoutFile.empty() ? (outputDir / "stdout.txt").string() : stdoutFile;
  const std::string errPath = (outputDir / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ToolResult r;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  if (stdoutFile.empty()) r.out = read(outPath);
  r.err = read(errPath);
  return r;
}

inline ToolResult RunVeridonCd(const std::filesystem::path& outputDir, std::vector<std::string> args,
                               const std::string& stdoutFile = {}) {
  return RunTool(VERIDON_BINARY_DIR "/tools/veridon-cd", outputDir, std::move(args), stdoutFile);
}

}  // namespace veridon::test
