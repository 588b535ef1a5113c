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

// The current directory in the system's own form; its name may hold letters
// that Windows-1252 lacks.
struct RequestCase {
  const char8_t* currentDir;
  const char* path;
  const char* name;
  const char* workingDirBelow;  // the working directory below currentDir, "/" after each folder
};

class MakeDocumentRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(MakeDocumentRequestTest, NameAndWorkingDirectory) {
  const RequestCase& c = GetParam();
  const std::filesystem::path root(c.currentDir);
  EXPECT_EQ(MakeDocumentRequest(root, c.path), (DocumentRequest{c.name, root / c.workingDirBelow}));
}

#if defined(_WIN32)
#define DRIVE_ROOT u8"D:\\"
#else
#define DRIVE_ROOT u8"/media/"
#endif

INSTANTIATE_TEST_SUITE_P(
    Paths, MakeDocumentRequestTest,
    ::testing::Values(
        // The CD in a drive with the current directory at its root.
        RequestCase{DRIVE_ROOT, "02_Contents\\Content.pdf", "Content.pdf", "02_Contents/"},
        RequestCase{DRIVE_ROOT, "setup.exe", "setup.exe", ""},
        RequestCase{DRIVE_ROOT u8"cd", "setup.exe", "setup.exe", ""},
        RequestCase{DRIVE_ROOT u8"cd", "05_Veridon\\Theme Booklets\\12 What Is Faith_.pdf", "12 What Is Faith_.pdf",
                    "05_Veridon/Theme Booklets/"},
        // A disc copied into a folder named in Cyrillic, Greek and Chinese.
        RequestCase{DRIVE_ROOT u8"диск CD Δίσκος 光盘", "07_HTML\\0\\0182.html", "0182.html", "07_HTML/0/"}));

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
  const NativePath root = CurrentFolder();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[0], (RecordingShell::Request{"open", "Content.pdf", root / "02_Contents" / ""}));
  EXPECT_EQ(cd_.Shell().requests[1], (RecordingShell::Request{"open", "setup.exe", root / ""}));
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
