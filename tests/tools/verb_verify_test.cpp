// veridon-cd verify, run as the program itself on small CDs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/cdpath.h"
#include "platform/tempdir.h"
#include "support/file_size_limit.h"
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

// A sample can miss a damaged file: a sampled run says how many of the
// listed files it checked and that --all checks every one.
TEST_F(VerifyVerbTest, SaysHowManyOfTheListedFilesItChecked) {
  CdRecipe recipe;
  for (int i = 0; i < 200; ++i) recipe.files["07_HTML\\1\\" + std::to_string(1000 + i) + ".html"] = "page";
  Master(recipe);
  const std::string listed = std::to_string(recipe.files.size());
  const Outcome sampled = Verify({cd_.string()});
  EXPECT_EQ(sampled.status, 0) << sampled.err;
  const std::regex line("\nveridon-cd verify: the CD verified: [0-9]+ of " + listed +
                        " files checked \\(those the menu needs and a random sample\\); --all checks every one\n$");
  EXPECT_TRUE(std::regex_search(sampled.out, line)) << sampled.out;
  const Outcome all = Verify({cd_.string(), "--all"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("\nveridon-cd verify: the CD verified: all " + listed + " files checked\n"),
            std::string::npos)
      << all.out;
}

// Without --verbose a failing CD gets a line for what is wrong, naming the
// file, before the verdict; with --json the same goes into the JSON, and
// nothing else is printed.
TEST_F(VerifyVerbTest, AFailingCdSaysWhichFileIsWrongAndHow) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& cd)> damage;
    std::vector<std::string> extra;
    std::string line;  // after "veridon-cd verify: "
    std::string code;
  } const cases[] = {
      {"deleted", [](const fs::path& cd) { fs::remove(CdFile(cd, "07_HTML\\0\\0183.html")); }, {},
       "07_HTML\\0\\0183.html: missing from the disc", "missing"},
      {"changed",
       [](const fs::path& cd) { WriteWholeFile(CdFile(cd, "09_data\\kws.od").string(), "changed"); }, {},
       "09_data\\kws.od: damaged or changed: its content does not match the signed manifest", "altered"},
      {"changed, found by --all",
       [](const fs::path& cd) { WriteWholeFile(CdFile(cd, "07_HTML\\0\\0182.html").string(), "changed"); },
       {"--all"}, "07_HTML\\0\\0182.html: damaged or changed: its content does not match the signed manifest",
       "altered"},
      {"no control file", [](const fs::path& cd) { fs::remove(CdFile(cd, "registry.sig")); }, {},
       "registry.sig: missing from the disc", "missing"},
      {"a folder for a listed file",
       [](const fs::path& cd) {
         fs::remove(CdFile(cd, "setup.exe"));
         fs::create_directory(CdFile(cd, "setup.exe"));
       },
       {}, "setup.exe: not a regular file (a folder, a device or a pipe stands in its place)", "not_a_file"},
  };
  Master();
  const fs::path good = base_ / "good";
  fs::copy(cd_, good, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(base_);
    fs::remove_all(cd_);
    fs::copy(good, cd_, fs::copy_options::recursive);
    c.damage(cd_);
    std::vector<std::string> args = {cd_.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome quiet = Verify(args);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "veridon-cd verify: " + c.line +
                             "\nveridon-cd verify: the CD did not verify (the check stops at its first fault)\n");
    args.push_back("--json");
    const Outcome json = Verify(args);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.out.rfind("{\n  \"verified\": false,\n  \"all_files\": ", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\"problem\": \"" + c.code + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"message\": \"" + std::regex_replace(c.line, std::regex("\\\\"), "\\\\") + "\"}"),
              std::string::npos)
        << json.out;
  }
}

TEST_F(VerifyVerbTest, JsonOfAGoodCd) {
  Master();
  const std::string listed = std::to_string(CdRecipe{}.files.size());
  const Outcome r = Verify({cd_.string(), "--json", "--all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "{\n  \"verified\": true,\n  \"all_files\": true,\n  \"files_listed\": " + listed +
                       ",\n  \"files_checked\": " + listed + ",\n  \"findings\": []\n}\n");
}

// The verb's temporary files are its own: a leftover of the menu (or of
// another verification running at the same time) in the user's temporary
// folder neither fails it nor is touched.
TEST_F(VerifyVerbTest, RunsApartFromTheUsersTemporaryFolder) {
  Master();
  const std::filesystem::path leftover = SystemTempDir() / "registry.zip";
  std::filesystem::create_directories(leftover / "busy");
  const Outcome r = Verify({cd_.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(leftover / "busy"));
}

// A temporary folder that cannot take the decoded files (a full disk; here
// a file size limit) leaves the CD unchecked: exit 2, the folder named, for
// verify and manifest alike, never "the CD did not verify".
TEST_F(VerifyVerbTest, AFullTemporaryFolderIsNamedNotTheCd) {
  CdRecipe recipe;  // a manifest whose archive is larger than the limit, the messages smaller
  for (int i = 0; i < 200; ++i) recipe.files["07_HTML\\1\\" + std::to_string(1000 + i) + ".html"] = "page";
  Master(recipe);
  const std::string folder = std::getenv("TMPDIR");  // the folder the user set for temporary files
  for (const char* verb : {"verify", "manifest"}) {
    test::ToolResult r;
    {
      const test::FileSizeLimit full(1024);
      r = RunVeridonCd(base_, {verb, cd_.string()});
    }
    EXPECT_EQ(r.status, 2) << verb << ": " << r.err;
    const std::string start = std::string("veridon-cd ") + verb + ": the temporary folder " + folder;
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not verify"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("does not decode"), std::string::npos) << r.err;
  }
}

TEST_F(VerifyVerbTest, TamperedCdFailsWithTheDiagnosticOnStderr) {
  Master();
  std::string index = ReadWholeFile(Cd("09_data\\kw.od").string());
  index[5] ^= 0x20;
  WriteWholeFile(Cd("09_data\\kw.od").string(), index);
  // The diagnostics only with --verbose, as for the searches.
  const Outcome quiet = Verify({cd_.string()});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "veridon-cd verify: 09_data\\kw.od: damaged or changed: its content does not match the signed "
                       "manifest\nveridon-cd verify: the CD did not verify (the check stops at its first fault)\n");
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
  EXPECT_NE(r.err.find("usage: veridon-cd verify CDROOT|IMAGE [--all]"), std::string::npos) << r.err;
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
