// veridon-cd verify, run as the program itself on small CDs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verify/test_cd.h"

extern char** environ;

namespace veridon::test {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class VerifyVerbTest : public CdTest {
 protected:
  Outcome Verify(std::vector<std::string> args) {
    const std::string program = VERIDON_BINARY_DIR "/tools/veridon-cd";
    args.insert(args.begin(), {program, "verify"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = (base_ / "stdout.txt").string(), errPath = (base_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome r;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadWholeFile(outPath);
    r.err = ReadWholeFile(errPath);
    return r;
  }
};

TEST_F(VerifyVerbTest, GoodCdVerifies) {
  Master();
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--all"}}) {
    std::vector<std::string> args = {cd_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome r = Verify(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Verifying installation...."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the CD verified"), std::string::npos) << r.out;
  }
}

TEST_F(VerifyVerbTest, TamperedCdFailsWithTheDiagnosticOnStderr) {
  Master();
  std::string index = ReadWholeFile(Cd("09_data\\kw.od").string());
  index[5] ^= 0x20;
  WriteWholeFile(Cd("09_data\\kw.od").string(), index);
  const Outcome r = Verify({cd_.string()});
  EXPECT_EQ(r.status, 1);
  // Windows-1252 texts reach the terminal as UTF-8.
  EXPECT_NE(r.err.find("Datei 09_data\\kw.od: \xC3\x9C" "berpr\xC3\xBC" "fung fehlgeschlagen!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the CD did not verify"), std::string::npos) << r.err;
}

TEST_F(VerifyVerbTest, MissingControlFileFails) {
  Master();
  fs::remove(Cd("registry.sig"));
  const Outcome r = Verify({cd_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Critical Error! registry.sig not found!"), std::string::npos) << r.err;
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class VerifyVerbUsageTest : public VerifyVerbTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(VerifyVerbUsageTest, WrongCommandLineIsAUsageError) {
  const Outcome r = Verify(GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: veridon-cd verify CDROOT [--all]"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, VerifyVerbUsageTest,
                         ::testing::Values(UsageCase{"NoRoot", {}}, UsageCase{"TwoRoots", {"a", "b"}},
                                           UsageCase{"UnknownOption", {"a", "--fast"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyVerbTest, RootThatCannotBeEnteredFails) {
  const Outcome r = Verify({(base_ / "nowhere").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot enter"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace veridon::test
