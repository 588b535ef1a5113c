// veridon-cd verify, run as the program itself on small CDs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cdpath.h"
#include "platform/tempdir.h"
#include "support/run_tool.h"
#include "tests/verify/test_cd.h"

namespace veridon::test {
namespace {

using Outcome = ToolResult;

class VerifyVerbTest : public CdTest {
 protected:
  Outcome Verify(std::vector<std::string> args, const std::string& stdoutFile = {}) const {
    args.insert(args.begin(), "verify");
    return RunVeridonCd(base_, std::move(args), stdoutFile);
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

// The verb's temporary files are its own: a leftover of the menu (or of
// another verification running at the same time) in the user's temporary
// folder neither fails it nor is touched.
TEST_F(VerifyVerbTest, RunsApartFromTheUsersTemporaryFolder) {
  Master();
  const std::filesystem::path leftover = ResolvePath(SystemTempDir() + "registry.zip");
  std::filesystem::create_directories(leftover / "busy");
  const Outcome r = Verify({cd_.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(leftover / "busy"));
}

TEST_F(VerifyVerbTest, TamperedCdFailsWithTheDiagnosticOnStderr) {
  Master();
  std::string index = ReadWholeFile(Cd("09_data\\kw.od").string());
  index[5] ^= 0x20;
  WriteWholeFile(Cd("09_data\\kw.od").string(), index);
  // The diagnostics only with --verbose, as for the searches.
  const Outcome quiet = Verify({cd_.string()});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "veridon-cd verify: the CD did not verify\n");
  const Outcome r = Verify({"--verbose", cd_.string()});
  EXPECT_EQ(r.status, 1);
  // Windows-1252 texts reach the terminal as UTF-8.
  EXPECT_NE(r.err.find("Datei 09_data\\kw.od: \xC3\x9C" "berpr\xC3\xBC" "fung fehlgeschlagen!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the CD did not verify"), std::string::npos) << r.err;
}

TEST_F(VerifyVerbTest, MissingControlFileFails) {
  Master();
  fs::remove(Cd("registry.sig"));
  const Outcome r = Verify({cd_.string(), "-v"});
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
                         [](const auto& test) { return std::string(test.param.name); });

// A CD that cannot be read is no CD that failed its check.
TEST_F(VerifyVerbTest, RootThatCannotBeEnteredIsUnreadable) {
  const Outcome r = Verify({(base_ / "nowhere").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "veridon-cd verify: cannot enter the CD root " + (base_ / "nowhere").string() +
                       ": No such file or directory\n");
}

// The progress lines fail long before the end of the run; the message gives
// the reason of that failure, not whatever errno holds at the end.
TEST_F(VerifyVerbTest, OutputThatCannotBeWrittenIsAnErrorWithItsReason) {
  Master();
  const Outcome r = Verify({cd_.string()}, "/dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "veridon-cd verify: cannot write the output: No space left on device\n");
}

}  // namespace
}  // namespace veridon::test
