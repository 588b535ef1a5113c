// The verification of a CD mastered from the sample edition, the way the
// publisher makes it: mastered once per program, copied and broken per case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/verify/test_cd.h"
#include "tools/mastering/master.h"
#include "tools/mastering/sample_edition.h"

namespace veridon::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Masters the sample edition once for the whole suite, since each test needs the same disc. A test
// calls CopyCd first, may then damage its own copy in cd_, and calls Run last; the verdict and the
// diagnostics are read afterwards through the CdTest helpers.
class SampleCdTest : public CdTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder("veridon-sample-cd");
    master_ = folder_->path();
    // The key has to be on disk before MasterCd is given its path below.
    WriteWholeFile((master_ / "key.pem").string(), TestKeyPem());
    edition::SampleOptions sample;
    sample.proclamations = 20;
    sample.threads = 1;  // the mastering's own threads are not what these tests check
    edition::MakeSampleEdition(master_ / "src", sample);
    edition::MasterOptions options;
    options.threads = 1;
    edition::MasterCd(master_ / "src", master_ / "cd", master_ / "key.pem", options);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void CopyCd() {
    fs::copy(master_ / "cd", cd_, fs::copy_options::recursive);
    // The tests name disc files by relative paths such as "09_data\\kw.od", which resolve only
    // from inside the copy.
    fs::current_path(cd_);
  }

  void Run(CheckOptions options = {}) {
    TCheckInstallation check(sink_, std::move(options));
    check.Execute();
  }

  // Shared by the suite and held by pointer, so that TearDownTestSuite can delete the folder at a
  // set time instead of at program exit.
  static TempFolder* folder_;
  static fs::path master_;
  RecordingSink sink_;
};

TempFolder* SampleCdTest::folder_ = nullptr;
fs::path SampleCdTest::master_;

TEST_F(SampleCdTest, MasteredCdVerifies) {
  CopyCd();
  Run();
  EXPECT_FALSE(IsInstallationFailed()) << ::testing::PrintToString(Messages());
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_EQ(sink_.Percents().back(), 105);
  EXPECT_EQ(sink_.hidden, 1);
}

TEST_F(SampleCdTest, EveryListedFileOfTheMasteredCdMatches) {
  CopyCd();
  CheckOptions options;
  options.hashAll = true;
  Run(std::move(options));
  EXPECT_FALSE(IsInstallationFailed()) << ::testing::PrintToString(Messages());
}

TEST_F(SampleCdTest, ChangedWordIndexFails) {
  CopyCd();
  std::string index = ReadWholeFile("09_data\\kw.od");
  // Flips the lowest bit of the middle byte. The length stays the same, so only a check of the
  // content can notice the change.
  index[index.size() / 2] ^= 0x01;
  WriteWholeFile("09_data\\kw.od", index);
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  // The literals are split after \xDC and \xFC because the following "b" and "f" are hex digits
  // and would extend the escapes.
  EXPECT_THAT(Messages(), ElementsAre("Datei 09_data\\kw.od: \xDC" "berpr\xFC" "fung fehlgeschlagen!"));
}

TEST_F(SampleCdTest, DeletedRevelationPageFails) {
  CopyCd();
  // Makes sure the page was on the disc, so that the message below can only come from its removal.
  ASSERT_TRUE(FileExists("07_HTML\\0\\0182.html"));
  fs::remove(ResolvePath("07_HTML\\0\\0182.html"));
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Missing File|07_HTML\\0\\0182.html"));
}

}  // namespace
}  // namespace veridon::test
