/*
 * Builds the booklet catalogue on a temporary CD tree and checks its entries, then opens booklets
 * by position and checks what reaches the shell. BuildBookletCatalogue fills the global
 * BookletCatalogue, so it has to run before BookletAt or OpenThemeBooklet is given that catalogue.
 * The tests judge the result by the requests, boxes and diagnostics that the CdTree has recorded.
 */
#include "app/booklets.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/edition.h"
#include "app/state.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "support/cd_tree.h"
#include "support/recording_application.h"

namespace veridon {
namespace {

constexpr const char* kFolder = "05_Veridon\\Theme Booklets\\";

class BookletCatalogueTest : public ::testing::Test {
 protected:
  // Gives each row of the edition a file, so that a build afterwards has no missing booklet to
  // report.
  void WriteEveryBooklet() {
    for (const edition::BookletRow& row : edition::Booklets()) cd_.Write(kFolder + std::string(row.fileName));
  }
  test::CdTree cd_;
};

TEST_F(BookletCatalogueTest, HoldsTheEditionsBookletsInOrderAsObjects) {
  WriteEveryBooklet();
  BuildBookletCatalogue();
  ASSERT_TRUE(BookletCatalogue);
  ASSERT_EQ(BookletCatalogue->Size(), 67u);
  for (int position = 1; position <= 67; ++position) {
    // Positions count from 1 and rows from 0: position 67 is row 66.
    const edition::BookletRow& row = edition::Booklets()[static_cast<std::size_t>(position - 1)];
    const singleBook* book = BookletAt(*BookletCatalogue, position);
    ASSERT_NE(book, nullptr) << position;
    EXPECT_EQ(book->Number, row.number);
    EXPECT_EQ(book->Title, row.title);
    EXPECT_EQ(book->Path, kFolder + std::string(row.fileName));
  }
  EXPECT_EQ(BookletAt(*BookletCatalogue, 0), nullptr);
  EXPECT_EQ(BookletAt(*BookletCatalogue, 68), nullptr);
  EXPECT_TRUE(cd_.Diagnostics().Records().empty());
}

TEST_F(BookletCatalogueTest, PositionFiftyTwoIsTheFirstPartOfItsNumber) {
  // No booklet file is written here; the entries are still listed, because a missing file does not
  // drop its booklet.
  BuildBookletCatalogue();
  const singleBook* book = BookletAt(*BookletCatalogue, 52);
  ASSERT_NE(book, nullptr);
  const auto slash = book->Number.find('/');
  ASSERT_NE(slash, std::string::npos);
  EXPECT_EQ(book->Number.substr(slash), "/1");
  std::string fileNumber = book->Number;
  // The number's "/" becomes "_" in the file name, so a number ending in "/1" needs a path whose
  // name starts with the same digits and "_1 ". The blank at the end keeps "_1" from also matching
  // "_10".
  fileNumber[slash] = '_';
  EXPECT_EQ(book->Path.rfind(kFolder + fileNumber + " ", 0), 0u) << book->Path;
  EXPECT_EQ(BookletAt(*BookletCatalogue, 53)->Number.substr(slash), "/2");
}

TEST_F(BookletCatalogueTest, EveryMissingFileIsReportedOnceAndStillListed) {
  WriteEveryBooklet();
  // Row 13 is position 14, a file in the middle of the list.
  const std::string missing = kFolder + std::string(edition::Booklets()[13].fileName);
  std::filesystem::remove(cd_.Root() / test::CdTree::Native(missing));
  BuildBookletCatalogue();
  auto records = cd_.Diagnostics().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, DebugKind::Message);
  EXPECT_EQ(records[0].text, "Missing Theme Booklet!");
  EXPECT_TRUE(records[0].hasData);
  EXPECT_EQ(records[0].data, missing);
  EXPECT_EQ(BookletCatalogue->Size(), 67u);

  // Without this the record of the first build would make the count below 68. The size of 67 after
  // the second build shows that building again replaces the catalogue and does not append to it.
  cd_.Diagnostics().Clear();
  std::filesystem::remove_all(cd_.Root() / "05_Veridon");
  BuildBookletCatalogue();
  EXPECT_EQ(cd_.Diagnostics().Records().size(), 67u);
  EXPECT_EQ(BookletCatalogue->Size(), 67u);
}

class OpenThemeBookletTest : public BookletCatalogueTest {
 protected:
  void SetUp() override {
    WriteEveryBooklet();
    BuildBookletCatalogue();
    // Leaves only the diagnostics of the opening itself for the tests to count.
    cd_.Diagnostics().Clear();
  }
};

TEST_F(OpenThemeBookletTest, OpensTheBookletInItsFolder) {
  OpenThemeBooklet(*BookletCatalogue, 52);
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0],
            test::OpenRequest(std::string(kFolder) + std::string(edition::Booklets()[51].fileName)));
}

TEST_F(OpenThemeBookletTest, MissingFileOpensNothingAndLeavesOneError) {
  const std::string path = BookletAt(*BookletCatalogue, 14)->Path;
  // The file goes after the catalogue was built, so the opening has to look for it again.
  std::filesystem::remove(cd_.Root() / test::CdTree::Native(path));
  OpenThemeBooklet(*BookletCatalogue, 14);
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  const auto records = cd_.Diagnostics().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, DebugKind::Error);
  EXPECT_EQ(records[0].text, "Datei " + path + " nicht gefunden!");
}

TEST_F(OpenThemeBookletTest, AfterAFailedVerificationDoesNothingAtAll) {
  auto app = std::make_unique<test::RecordingApplication>();
  // Taken before the move: the object stays where it is when its unique_ptr changes hands, so the
  // reference still reaches it afterwards.
  const test::RecordingApplication& watching = *app;
  SetApplication(std::move(app));
  SetInstallationFailed();
  OpenThemeBooklet(*BookletCatalogue, 1);
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_FALSE(watching.Terminated());
}

TEST_F(OpenThemeBookletTest, PositionOutsideTheCatalogueOpensNothing) {
  // 0 and 68 lie just outside the valid positions 1 to 67.
  for (int position : {0, -1, 68, 9999}) OpenThemeBooklet(*BookletCatalogue, position);
  EXPECT_TRUE(cd_.Shell().requests.empty());
}

}  // namespace
}  // namespace veridon
