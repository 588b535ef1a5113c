// The menu on a disc copied into a folder named in Cyrillic, Greek and
// Chinese, with a temporary folder named so too (a reader's user name in any
// script), on the recording toolkit: the verification passes, a document
// opens, Print prints, and closing the window clears the print files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/autorun_main.h"
#include "app/booklets.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "platform/cdpath.h"
#include "platform/zip_writer.h"
#include "support/cd_tree.h"
#include "support/recording_windows.h"
#include "tests/verify/test_cd.h"
#include "verify/autorun_check.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;
using test::Rec;
using ui::RecordingPushButton;

std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class AnyFolderTest : public ::testing::Test {
 protected:
  AnyFolderTest() {
    RegisterContainerClasses();
    // The menu's own verification, run to its end while the window is made.
    SetVerificationStarter([] { TCheckInstallation(nullptr).Execute(); });
  }
  ~AnyFolderTest() override { SetVerificationStarter(nullptr); }

  // A signed CD with a data archive, made in a folder of plain letters (the
  // test's writers take Windows-1252 paths) and copied into the CD root.
  void WriteSignedCd() {
    const fs::path archive = work_.path() / "data.zip";
    {
      TZipWriter zip(archive.string());
      zip.Add("0182", "%PDF 0182");
      zip.Close();
    }
    test::CdRecipe recipe;
    recipe.files["05_Veridon\\data.zip"] = ReadWholeFile(archive.string());
    test::MakeCd(work_.path() / "cd", work_.path() / "scratch", recipe);
    for (const auto& entry : fs::directory_iterator(work_.path() / "cd")) {
      fs::copy(entry.path(), cd_.Root() / entry.path().filename(), fs::copy_options::recursive);
    }
  }

  // Made before the temporary folder is pointed at the one of any name.
  test::TempFolder work_{"veridon-any-folder"};
  test::CdTree cd_{u8"диск CD Δίσκος 光盘", u8"Темп Θέμα 临时"};
  test::RecordingWindows windows_;
};

TEST_F(AnyFolderTest, VerifiesOpensPrintsAndClearsUp) {
  WriteSignedCd();
  BuildBookletCatalogue();
  auto window = std::make_unique<TfrmMain>();
  window->Form().Show();
  std::vector<std::string> messages;
  for (const DebugRecord& r : cd_.Diagnostics().Records()) messages.push_back(r.text + "|" + r.data);
  EXPECT_FALSE(IsInstallationFailed()) << ::testing::PrintToString(messages);
  EXPECT_TRUE(cd_.Dialogs().boxes.empty()) << cd_.Dialogs().boxes[0].text;
  // The verification's folder is gone with its files.
  EXPECT_THAT(Entries(cd_.TempDir()), ::testing::IsEmpty());

  Rec<RecordingPushButton>(window->btnContent).Click();
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  const RecordingShell::Request& open = cd_.Shell().requests[0];
  EXPECT_TRUE(fs::equivalent(fs::path(open.workingDir / open.file), cd_.Root() / "02_Contents" / "Content.pdf"));

  Rec<RecordingPushButton>(window->btnPrintRevelation).Click();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  const RecordingShell::Request& print = cd_.Shell().requests[1];
  EXPECT_EQ(print.verb, "print");
  EXPECT_EQ(print.workingDir, cd_.TempDir());
  EXPECT_EQ(test::CdTree::Read(fs::path(print.file)), "%PDF 0182");
  EXPECT_THAT(Entries(cd_.TempDir()), ::testing::ElementsAre("kw0182.pdf"));

  window->Form().Close();
  EXPECT_THAT(Entries(cd_.TempDir()), ::testing::IsEmpty());
}

}  // namespace
}  // namespace veridon
