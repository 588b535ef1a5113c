/*
 * Checks the shell through which files are opened and printed, once as a recorder and once as the
 * system's own. The recorder is installed globally and read back through a plain pointer. The
 * system shell is run against small scripts placed first in PATH; each writes its name, working
 * directory and arguments to calls.txt in the scratch folder, and the tests wait for that file and
 * compare its one line.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "scratch.h"

namespace veridon {
namespace {

using test::ScratchDir;

TEST(RecordingShell, KeepsEveryRequestAndCanBeInstalled) {
  auto recording = std::make_unique<RecordingShell>();
  // Taken before the move, because afterwards the recorder can be reached only through this
  // pointer.
  RecordingShell* shell = recording.get();
  SetShell(std::move(recording));
  GetShell().Execute("open", "Content.pdf", "/cd/02_Contents/");
  GetShell().Execute("print", "/tmp/veridon-0/kw0182.pdf", "/tmp/veridon-0/");
  const std::vector<RecordingShell::Request> expected = {
      {"open", "Content.pdf", "/cd/02_Contents/"},
      {"print", "/tmp/veridon-0/kw0182.pdf", "/tmp/veridon-0/"},
  };
  EXPECT_EQ(shell->requests, expected);
  // Comes after the requests are read, and keeps the recorder from staying installed for later
  // tests in this process.
  SetShell(MakeSystemShell());
}

// Stand-ins for xdg-open and lp that write their arguments and working
// directory into a file, so that the system shell's requests can be seen.
class SystemShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = cd_.root() / "bin";
    for (const char* program : {"xdg-open", "lp"}) {
      // The line is written to calls.txt.tmp and then renamed, so once calls.txt exists it is
      // complete and a waiting test cannot read half a line.
      const auto script = cd_.Write(std::filesystem::path("bin") / program,
                                    std::string("#!/bin/sh\nprintf '%s|%s|%s\\n' \"") + program +
                                        "\" \"$PWD\" \"$*\" >> \"" + (cd_.root() / "calls.txt").string() +
                                        ".tmp\"\nmv \"" + (cd_.root() / "calls.txt").string() + ".tmp\" \"" +
                                        (cd_.root() / "calls.txt").string() + "\"\n");
      chmod(script.c_str(), 0755);
    }
    if (const char* path = getenv("PATH")) oldPath_ = path;
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  // The one line that the stand-in wrote, waited for with a deadline.
  std::string WaitForCall() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto file = cd_.root() / "calls.txt";
    while (!std::filesystem::exists(file)) {
      if (std::chrono::steady_clock::now() > deadline) return "(no call)";
      std::this_thread::yield();
    }
    std::string line = ScratchDir::Read(file);
    // Removed so that the next wait in the same test sees only the next call.
    std::filesystem::remove(file);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  ScratchDir cd_;
  std::filesystem::path bin_;
  std::string oldPath_;
};

// The folders' names reach the programs as the file system has them, in any
// script; a bare name is the file in the working directory.
TEST_F(SystemShellTest, OpenAndPrintWithTheWorkingDirectory) {
  const std::string cd = cd_.root().string() + "/диск CD Δίσκος 光盘";
  const std::string temp = cd_.root().string() + "/Темп";
  // An absolute path joined to the root replaces it, so the file lands at exactly this path.
  cd_.Write(cd + "/02_Contents/Content.pdf");
  cd_.Write(temp + "/kw0182.pdf");
  auto shell = MakeSystemShell();
  shell->Execute("open", "Content.pdf", std::filesystem::path(cd) / "02_Contents" / "");
  EXPECT_EQ(WaitForCall(), "xdg-open|" + cd + "/02_Contents|" + cd + "/02_Contents/Content.pdf");
  shell->Execute("print", std::filesystem::path(temp) / "kw0182.pdf", std::filesystem::path(temp) / "");
  EXPECT_EQ(WaitForCall(), "lp|" + temp + "|" + temp + "/kw0182.pdf");
}

TEST_F(SystemShellTest, WithoutAWorkingDirectoryTheCurrentOneServes) {
  cd_.Write("index.html");
  // With an empty folder the program is expected in the scratch root, which ScratchDir made the
  // current directory.
  MakeSystemShell()->Execute("open", "index.html", "");
  const std::string root = cd_.root().string();
  EXPECT_EQ(WaitForCall(), "xdg-open|" + root + "|" + root + "/index.html");
}

TEST_F(SystemShellTest, AFileNameIsNeverACommandLine) {
  // Were this name read by a command interpreter, the touch commands would leave injected or
  // injected2 in docs, the working directory.
  const std::string hostile = "a; touch injected; $(touch injected2).pdf";
  cd_.Write("docs/" + hostile);
  const std::string root = cd_.root().string();
  MakeSystemShell()->Execute("open", hostile, cd_.root() / "docs" / "");
  EXPECT_EQ(WaitForCall(), "xdg-open|" + root + "/docs|" + root + "/docs/" + hostile);
  EXPECT_FALSE(std::filesystem::exists(cd_.root() / "docs/injected"));
  EXPECT_FALSE(std::filesystem::exists(cd_.root() / "docs/injected2"));
}

TEST_F(SystemShellTest, UnknownVerbAndMissingProgramAreIgnored) {
  MakeSystemShell()->Execute("explore", "x", cd_.root().string());
  setenv("PATH", "/nonexistent", 1);
  MakeSystemShell()->Execute("open", "x", cd_.root().string());
  EXPECT_FALSE(std::filesystem::exists(cd_.root() / "calls.txt"));
}

}  // namespace
}  // namespace veridon
