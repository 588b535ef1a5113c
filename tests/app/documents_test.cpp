/*
 * Checks how a document path becomes a shell request and what OpenDocument does with it. The
 * parameterised cases test the splitting on plain strings, without a CD. The fixture then runs
 * OpenDocument against a recording shell and application, first normally and then with the
 * installation marked as failed, where the program ends and nothing is opened.
 */
#include "app/documents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/state.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "support/cd_tree.h"
#include "support/recording_application.h"

namespace veridon {
namespace {

struct RequestCase {
  const char* currentDir;
  const char* path;
  const char* name;
  const char* workingDir;
};

class MakeDocumentRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(MakeDocumentRequestTest, NameAndWorkingDirectory) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(MakeDocumentRequest(c.currentDir, c.path), (DocumentRequest{c.name, c.workingDir}));
}

// A backslash is added to the current directory only if it lacks one: "D:\" stays, "D:\cd" becomes
// "D:\cd\". The path is then cut after its last backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, MakeDocumentRequestTest,
    ::testing::Values(
        // The CD in drive D with the current directory at its root.
        RequestCase{"D:\\", "02_Contents\\Content.pdf", "Content.pdf", "D:\\02_Contents\\"},
        RequestCase{"D:\\", "setup.exe", "setup.exe", "D:\\"},
        RequestCase{"D:\\cd", "setup.exe", "setup.exe", "D:\\cd\\"},
        RequestCase{"D:\\cd", "05_Veridon\\Theme Booklets\\12 What Is Faith_.pdf", "12 What Is Faith_.pdf",
                    "D:\\cd\\05_Veridon\\Theme Booklets\\"},
        RequestCase{"/media/cd", "07_HTML\\0\\0182.html", "0182.html", "/media/cd\\07_HTML\\0\\"}));

class OpenDocumentTest : public ::testing::Test {
 protected:
  OpenDocumentTest() {
    auto app = std::make_unique<test::RecordingApplication>();
    // The raw pointer is kept because SetApplication takes over ownership.
    app_ = app.get();
    SetApplication(std::move(app));
  }
  test::CdTree cd_;
  test::RecordingApplication* app_ = nullptr;
};

TEST_F(OpenDocumentTest, AsksTheShellToOpenTheBareNameInTheDocumentsFolder) {
  OpenDocument("02_Contents\\Content.pdf");
  OpenDocument("setup.exe");
  const std::string root = GetCurrentDir();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[0], (RecordingShell::Request{"open", "Content.pdf", root + "\\02_Contents\\"}));
  // A path without a folder leaves the current directory itself, closed with a backslash.
  EXPECT_EQ(cd_.Shell().requests[1], (RecordingShell::Request{"open", "setup.exe", root + "\\"}));
  EXPECT_EQ(app_->terminations, 0);
}

TEST_F(OpenDocumentTest, AfterAFailedVerificationEndsTheProgramInstead) {
  // The document exists, so a missing file cannot be why nothing is opened.
  cd_.Write("02_Contents\\Introduction.pdf");
  SetInstallationFailed();
  OpenDocument("02_Contents\\Introduction.pdf");
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  EXPECT_EQ(app_->terminations, 1);
}

}  // namespace
}  // namespace veridon
