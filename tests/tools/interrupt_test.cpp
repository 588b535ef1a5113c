// veridon-cd interrupted by SIGINT or SIGTERM, run as the program itself: the
// work in progress on disk goes with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/LbRSAPem.h"
#include "support/temp_folder.h"
#include "tools/mastering/master.h"
#include "tools/mastering/sample_edition.h"

extern char** environ;

namespace veridon::edition {
namespace {
namespace fs = std::filesystem;

// Starts veridon-cd with args (the verb first) and TMPDIR set; its output goes
// to files in `dir`.
pid_t Start(const fs::path& dir, std::vector<std::string> args, const fs::path& tmpdir) {
  const std::string program = VERIDON_BINARY_DIR "/tools/veridon-cd";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"TMPDIR=" + tmpdir.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits (up to a deadline) until `folder` holds an entry whose name contains
// `part`, while the process runs.
bool AppearsIn(const fs::path& folder, const std::string& part) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().filename().string().find(part) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// The processes still running whose command line names `part` (the
// programs a verb starts get its folders on their command lines).
std::vector<std::string> Running(const std::string& part) {
  std::vector<std::string> running;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), {});
    if (line.find(part) != std::string::npos) running.push_back(e.path().filename().string() + ": " + line);
  }
  return running;
}

std::vector<std::string> Left(const fs::path& folder, const std::string& part) {
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().find(part) != std::string::npos) left.push_back(e.path().string());
  }
  return left;
}

// A small edition with one large file, so that mastering it and verifying it
// with --all take long enough to be interrupted while they work.
class Interrupted : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    SampleOptions sample;
    sample.proclamations = 5;
    sample.threads = 1;
    MakeSampleEdition(Src(), sample);
    std::ofstream(Src() / "01_Readme" / "large.bin", std::ios::binary)
        .write(std::string(96u << 20, 'x').data(), 96u << 20);
    std::ofstream(Key()) << NewRsaKeyPairPem();
    MasterOptions options;
    options.threads = 2;
    MasterCd(Src(), Cd(), Key(), options);
  }
  static void TearDownTestSuite() { delete folder_; }
  static fs::path Dir() { return folder_->path(); }
  static fs::path Src() { return Dir() / "src"; }
  static fs::path Cd() { return Dir() / "cd"; }
  static fs::path Key() { return Dir() / "key.pem"; }
  static test::TempFolder* folder_;
};
test::TempFolder* Interrupted::folder_ = nullptr;

TEST_F(Interrupted, VerbsRemoveTheirWorkInProgressAndEndByTheSignal) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* watched;  // "tmp" or "out": where the work in progress appears
    const char* part;     // part of its name
    int signal;
  } const cases[] = {
      {"master", {"master", Src().string(), (Dir() / "new-cd").string(), "--key", Key().string(), "--threads", "1"},
       "out", ".new-cd.partial-", SIGINT},
      {"verify --all", {"verify", Cd().string(), "--all"}, "tmp", "veridon-verify-", SIGTERM},
      // The signal reaches veridon-cd alone (as from kill or a supervisor),
      // while xorriso writes the image: it must not go on writing.
      {"master --iso",
       {"master", Src().string(), (Dir() / "new-cd").string(), "--key", Key().string(), "--iso",
        (Dir() / "new.iso").string()},
       "out", ".new.iso.partial-", SIGTERM},
  };
  for (const Case& c : cases) {
    test::TempFolder tmp;
    const fs::path watched = std::string(c.watched) == "tmp" ? tmp.path() : Dir();
    const pid_t pid = Start(tmp.path(), c.args, tmp.path());
    ASSERT_GT(pid, 0) << c.what;
    const bool appeared = AppearsIn(watched, c.part);
    kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.what;
    ASSERT_TRUE(appeared) << c.what << ": no " << c.part;
    ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": ended with status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.what;
    EXPECT_EQ(Left(watched, c.part), std::vector<std::string>{}) << c.what;
    EXPECT_FALSE(fs::exists(Dir() / "new-cd")) << c.what;
    EXPECT_EQ(Left(tmp.path(), "veridon-"), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(Running(Dir().string()), std::vector<std::string>{}) << c.what;
  }
}

// The files below a folder, 0 while it cannot be read (it is being removed).
std::size_t FilesBelow(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto e = fs::recursive_directory_iterator(folder, ec); !ec && e != fs::recursive_directory_iterator();
       e.increment(ec)) {
    ++n;
  }
  return n;
}

// sample interrupted at moments from its start to its last file leaves no
// work in progress, and OUT only whole: when the signal came after the tree
// was put in place (it never is half written, nor empty).
TEST(InterruptedSample, LeavesNothingOrTheWholeTree) {
  test::TempFolder dir;
  const std::vector<std::string> args = {"sample", (dir.path() / "src").string(), "--proclamations", "40",
                                         "--threads", "2"};
  const fs::path whole = dir.path() / "whole";
  {
    std::vector<std::string> first = args;
    first[1] = whole.string();
    const pid_t pid = Start(dir.path(), first, dir.path());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::size_t files = FilesBelow(whole);
  // Interrupted after these many files of the work in progress; 0: once the
  // last file of the tree (the collected proclamations) is being written.
  for (const std::size_t after : {std::size_t{1}, files / 4, files / 2, files - 1, std::size_t{0}, std::size_t{0},
                                  std::size_t{0}}) {
    const fs::path out = dir.path() / "src";
    const pid_t pid = Start(dir.path(), args, dir.path());
    ASSERT_GT(pid, 0);
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool reached = false; !reached && !ended && std::chrono::steady_clock::now() < deadline;) {
      for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.find(".src.partial-") == std::string::npos && name != "src") continue;
        reached = after == 0 ? fs::exists(e.path() / "05_Veridon" / "All Proclamations.pdf") : FilesBelow(e.path()) >= after;
      }
      ended = waitpid(pid, nullptr, WNOHANG) == pid;  // done before the moment came
      std::this_thread::yield();
    }
    if (!ended) {
      kill(pid, SIGTERM);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << after;
    }
    EXPECT_EQ(Left(dir.path(), ".src.partial-"), std::vector<std::string>{}) << after;
    if (fs::exists(out)) {
      EXPECT_EQ(FilesBelow(out), files) << after << ": OUT is not whole";
      EXPECT_EQ(fs::file_size(out / "05_Veridon" / "All Proclamations.pdf"),
                fs::file_size(whole / "05_Veridon" / "All Proclamations.pdf"))
          << after;
    }
    fs::remove_all(out);
  }
}

}  // namespace
}  // namespace veridon::edition
