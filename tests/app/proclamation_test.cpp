/*
 * Checks how a typed proclamation number becomes a page path, how that page is opened or reported
 * missing, and how a proclamation is extracted from the data archive and sent to the printer. The
 * number is first padded to its stored form, then turned into a path below 07_HTML, then looked
 * up. Printing takes another way: it uses the name as given to find an archive entry, extracts it
 * to the temporary folder and prints it from there. A failed verification stops the opening of
 * pages but not the printing.
 */
#include "app/proclamation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/kwtools.h"
#include "app/state.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "support/cd_tree.h"
#include "support/recording_application.h"

namespace veridon {
namespace {

struct NormaliseCase {
  const char* typed;
  const char* number;
};

class NormaliseProclamationNumberTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseProclamationNumberTest, PadsToTheNumberForm) {
  EXPECT_EQ(NormaliseProclamationNumber(GetParam().typed), GetParam().number);
}

// Zeros fill the number up to four characters, and a small "a" or "b" at the end is not counted:
// "12a" is "12" plus a suffix and becomes "0012a". A capital letter counts as one of the four, so
// "12A" gets a single zero and "182B" none. Longer texts such as "12345" stay as they are.
INSTANTIATE_TEST_SUITE_P(Numbers, NormaliseProclamationNumberTest,
                         ::testing::Values(NormaliseCase{"182", "0182"}, NormaliseCase{"12a", "0012a"},
                                           NormaliseCase{"2b", "0002b"}, NormaliseCase{"0182b", "0182b"},
                                           NormaliseCase{"2345", "2345"}, NormaliseCase{"182B", "182B"},
                                           NormaliseCase{"12A", "012A"}, NormaliseCase{"12345", "12345"},
                                           NormaliseCase{"abcd", "abcd"}, NormaliseCase{"", "0000"},
                                           NormaliseCase{"a", "0000a"}));

TEST(RevelationPagePathTest, FolderIsTheFirstCharacterAndNamesOutsideTheFolderHaveNone) {
  EXPECT_EQ(RevelationPagePath("0182"), "07_HTML\\0\\0182.html");
  EXPECT_EQ(RevelationPagePath("2345b"), "07_HTML\\2\\2345b.html");
  // An empty path is the sign for "no page", which callers have to test for. Two dots are refused
  // even inside a name, as in "0..1", and the empty number has no first character to name a
  // folder.
  for (const char* unsafe : {"..\\x", "0..1", "0\\18", "0/18", "/etc", ""}) {
    EXPECT_EQ(RevelationPagePath(unsafe), "") << unsafe;
  }
}

// A typed text, the page that exists on the CD (or none), and what the reader
// gets: the page opened, or the not-found message naming the trimmed text.
struct ShowCase {
  const char* typed;
  const char* existingPage;  // nullptr: no page on the CD
  // May differ from existingPage in letter case; only its folder is compared.
  const char* openedPage;    // nullptr: the not-found message instead
  // The typed text without its outer blanks, but not padded: "77" is reported as "77", not "0077".
  const char* messageArg;
};

class ShowProclamationTest : public ::testing::TestWithParam<ShowCase> {
 protected:
  test::CdTree cd_;
};

TEST_P(ShowProclamationTest, OpensThePageOrSaysItIsMissing) {
  const ShowCase& c = GetParam();
  if (c.existingPage != nullptr) cd_.Write(c.existingPage);
  ShowProclamation(c.typed);
  if (c.openedPage != nullptr) {
    // Stops the test here if there is no request, since the next line takes the first one.
    ASSERT_EQ(cd_.Shell().requests.size(), 1u);
    const RecordingShell::Request& r = cd_.Shell().requests[0];
    EXPECT_EQ(r.verb, "open");
    EXPECT_EQ(r.file, r.file.filename()) << "a bare name in its folder";
    // The page on the CD, however its name is written there.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(r.workingDir / r.file),
                                            cd_.Root() / test::CdTree::Native(c.existingPage)));
    // Only the folder is compared by its spelling. The file name may come in either letter case,
    // as with 0012B.HTML, and the equivalence check above has already settled which file it is.
    EXPECT_EQ(r.workingDir, test::OpenRequest(c.openedPage).workingDir);
    EXPECT_TRUE(cd_.Dialogs().boxes.empty());
    return;
  }
  EXPECT_TRUE(cd_.Shell().requests.empty());
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, std::string("The revelation numbered ") + c.messageArg +
                                             " doesn't exist or is untranslated. Please select another revelation.");
}

// The folder follows from the first character of the padded number: "182" becomes "0182" and lies
// in folder 0, while "182B" is not padded and lies in folder 1. That is why "182B" does not find
// the page 0182b.html in folder 0.
INSTANTIATE_TEST_SUITE_P(
    TypedNumbers, ShowProclamationTest,
    ::testing::Values(
        ShowCase{"182", "07_HTML\\0\\0182.html", "07_HTML\\0\\0182.html", nullptr},
        ShowCase{"12a", "07_HTML\\0\\0012a.html", "07_HTML\\0\\0012a.html", nullptr},
        ShowCase{"0182b", "07_HTML\\0\\0182b.html", "07_HTML\\0\\0182b.html", nullptr},
        ShowCase{"2345", "07_HTML\\2\\2345.html", "07_HTML\\2\\2345.html", nullptr},
        ShowCase{"182B", "07_HTML\\1\\182B.html", "07_HTML\\1\\182B.html", nullptr},
        ShowCase{"12345", "07_HTML\\1\\12345.html", "07_HTML\\1\\12345.html", nullptr},
        ShowCase{"  182 \t", "07_HTML\\0\\0182.html", "07_HTML\\0\\0182.html", nullptr},
        // A page found under another letter case, as on the CD's file system.
        ShowCase{"12b", "07_HTML\\0\\0012B.HTML", "07_HTML\\0\\0012b.html", nullptr},
        ShowCase{"182B", "07_HTML\\0\\0182b.html", nullptr, "182B"},
        ShowCase{"77", nullptr, nullptr, "77"},
        ShowCase{"   ", nullptr, nullptr, ""},
        ShowCase{"", nullptr, nullptr, ""},
        // A folder of the page's name is not a page.
        ShowCase{"0300", "07_HTML\\0\\0300.html\\x", nullptr, "0300"},
        // Text that would reach outside 07_HTML is never looked up.
        ShowCase{"..\\x", "07_HTML\\x.html", nullptr, "..\\x"},
        ShowCase{"0/../../x", "x.html", nullptr, "0/../../x"}));

TEST(ShowProclamationAfterFailedVerificationTest, PageEndsTheProgramMissingPageStillSaysSo) {
  test::CdTree cd;
  auto app = std::make_unique<test::RecordingApplication>();
  const test::RecordingApplication& terminating = *app;
  SetApplication(std::move(app));
  cd.Write("07_HTML\\0\\0182.html");
  SetInstallationFailed();

  // The missing page comes first, because the recorded termination of the second call would hide
  // whether this one had ended the program too.
  ShowProclamation("77");
  EXPECT_FALSE(terminating.Terminated());
  EXPECT_EQ(cd.Dialogs().boxes.size(), 1u);

  ShowProclamation("0182");
  EXPECT_TRUE(terminating.Terminated());
  EXPECT_TRUE(cd.Shell().requests.empty());
}

class PrintProclamationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(cd_.Root() / "05_Veridon");
    // The entries are named by the bare number, without an extension; the print file gets its "kw"
    // and ".pdf" only after extraction.
    TZipWriter zip((cd_.Root() / "05_Veridon" / "data.zip").string());
    zip.Add("0182", "%PDF 0182");
    zip.Add("0012a", "%PDF 0012a");
    // The archive has to be complete before unzip_ is given its name, since a zip file's directory
    // stands at its end.
    zip.Close();
    unzip_.SetBaseDirectory(GetTempDir());
    unzip_.SetFileName(GetCurrentDir() + "\\05_Veridon\\data.zip");
  }
  // A print request names the file with its full path, whereas a page is opened by its bare name
  // in the working directory.
  RecordingShell::Request PrintRequest(const std::string& fileName) const {
    return {"print", GetTempDir() / fileName, GetTempDir()};
  }

  test::CdTree cd_;
  // Declared after cd_ and therefore destroyed before it, while the tree object still exists.
  TAbUnZipper unzip_;
};

TEST_F(PrintProclamationTest, ExtractsRenamesAndPrints) {
  PrintProclamation(unzip_, "0182");
  EXPECT_EQ(test::CdTree::Read(cd_.TempDir() / "kw0182.pdf"), "%PDF 0182");
  // The entry's own name is gone, so the file was renamed and not copied.
  EXPECT_FALSE(std::filesystem::exists(cd_.TempDir() / "0182"));
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0], PrintRequest("kw0182.pdf"));
}

TEST_F(PrintProclamationTest, SecondPrintSendsTheFileOfTheFirst) {
  PrintProclamation(unzip_, "0182");
  // Other content marks the file of the first print, so the check below can tell whether the
  // second print replaced it.
  test::CdTree::WriteNative(cd_.TempDir() / "kw0182.pdf", "first print");
  PrintProclamation(unzip_, "0182");
  EXPECT_EQ(test::CdTree::Read(cd_.TempDir() / "kw0182.pdf"), "first print");
  // The second extraction stays under the entry's own name.
  EXPECT_EQ(test::CdTree::Read(cd_.TempDir() / "0182"), "%PDF 0182");
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[1], PrintRequest("kw0182.pdf"));
}

TEST_F(PrintProclamationTest, EntryNamesIgnoreLetterCaseThePrintFileKeepsTheTypedName) {
  PrintProclamation(unzip_, "0012A");
  // The entry found is "0012a", but the print file takes the letter case of the request.
  EXPECT_EQ(test::CdTree::Read(cd_.TempDir() / "kw0012A.pdf"), "%PDF 0012a");
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0], PrintRequest("kw0012A.pdf"));
}

TEST_F(PrintProclamationTest, NoEntryOfThatNameDoesNothing) {
  // Printing neither pads nor trims: "182" does not find "0182", nor does a name with a blank or a
  // folder in front.
  for (const char* name : {"182", " 0182", "0182 ", "", "../0182", "..\\0182", "x/0182"}) {
    PrintProclamation(unzip_, name);
  }
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  // Nothing was extracted either, not even under an entry's own name.
  EXPECT_TRUE(std::filesystem::is_empty(cd_.TempDir()));
}

TEST_F(PrintProclamationTest, NoArchiveOpenDoesNothing) {
  unzip_.SetFileName({});
  PrintProclamation(unzip_, "0182");
  EXPECT_TRUE(cd_.Shell().requests.empty());
}

TEST_F(PrintProclamationTest, PrintsAlsoAfterAFailedVerification) {
  // The same state makes ShowProclamation end the program for an existing page; here the request
  // still goes out.
  SetInstallationFailed();
  PrintProclamation(unzip_, "0182");
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0], PrintRequest("kw0182.pdf"));
}

}  // namespace
}  // namespace veridon
