/*
 * Checks the generator that makes a sample edition: its proclamation numbers, its texts, and the
 * file tree it writes. The number and text tests call the generator functions directly. The
 * SampleTree tests share one tree, made once for the suite from a fixed count and seed, and read
 * it back through CD-style paths with backslashes. Tests that need the numbers in that tree draw
 * them again with the same count and seed. The last test makes trees of its own to check what
 * happens to folders already there.
 */
#include "tools/mastering/sample_edition.h"

#include <gtest/gtest.h>

#include <set>
#include <fstream>
#include <sstream>

#include "app/edition.h"
#include "platform/ansi.h"
#include "platform/output_file.h"
#include "support/temp_folder.h"
#include "tools/mastering/cd_tree.h"
#include "verify/autorun_check.h"

namespace veridon::edition {
namespace {
namespace fs = std::filesystem;
using test::Slurp;
using test::TempFolder;

TEST(ProclamationNumbers, AreValidAscendingUniqueAndHold0182) {
  // The counts reach both ends of the accepted range, 1 and 9999. With a count of 1 the only
  // number must be 0182.
  for (int count : {1, 20, 300, 9999}) {
    const auto numbers = ProclamationNumbers(count, 5);
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), "0182"), numbers.end()) << count;
    const std::set<std::string> all(numbers.begin(), numbers.end());
    int parts = 0;
    for (const auto& n : numbers) {
      EXPECT_TRUE(IsProclamationNumber(n)) << n;
      EXPECT_NE(n, "0000");
      if (n.size() == 5) {
        // A five-character number is a part of a proclamation, and the four-digit number it
        // belongs to must be in the list too: 0231a needs 0231.
        ++parts;
        EXPECT_TRUE(all.count(n.substr(0, 4))) << n << " without its first part";
      }
    }
    // One number in twenty is a part, rounded down: none of 1, 1 of 20, 15 of 300 and 499 of 9999.
    EXPECT_EQ(parts, count / 20);
  }
  EXPECT_NE(ProclamationNumbers(300, 5), ProclamationNumbers(300, 6));
  // The count must lie between 1 and 9999. Four digits without 0000 give 9999 numbers, so 10000 is
  // the first count refused.
  EXPECT_THROW(ProclamationNumbers(0, 1), std::invalid_argument);
  EXPECT_THROW(ProclamationNumbers(10000, 1), std::invalid_argument);
}

TEST(SampleText, FollowsTheSeedAndMixesGermanWords) {
  EXPECT_EQ(MakeProclamation("0182", 3).paragraphs, MakeProclamation("0182", 3).paragraphs);
  EXPECT_NE(MakeProclamation("0182", 3).paragraphs, MakeProclamation("0182", 4).paragraphs);
  // The letters are looked for in the text of fifty proclamations together, since a single one
  // need not hold them all.
  std::string all;
  for (const auto& n : ProclamationNumbers(50, 1)) {
    for (const auto& para : MakeProclamation(n, 1).paragraphs) all += para + " ";
  }
  // The Windows-1252 bytes of ä, ö, ü, ß, Ä, Ö and Ü.
  for (char umlaut : {'\xE4', '\xF6', '\xFC', '\xDF', '\xC4', '\xD6', '\xDC'}) {
    // Going through unsigned char prints the byte as 228, say, where a signed char would give -28.
    EXPECT_NE(all.find(umlaut), std::string::npos) << static_cast<int>(static_cast<unsigned char>(umlaut));
  }
}

// The tree is costly to make, so it is static and shared by the whole suite. Tests must leave it
// unchanged, or the outcome of others would depend on their order.
class SampleTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    SampleOptions options;
    // ProclamationNumbers(20, 11) in the tests below repeats this count and this seed. Change them
    // together, or the tests look for pages the tree does not have.
    options.proclamations = 20;
    options.seed = 11;
    options.threads = 2;
    MakeSampleEdition(folder_->path() / "src", options);
  }
  static void TearDownTestSuite() { delete folder_; }
  static fs::path Src() { return folder_->path() / "src"; }
  static std::string Read(std::string_view cdPath) { return Slurp(NativePath(Src(), cdPath)); }
  static TempFolder* folder_;
};
TempFolder* SampleTree::folder_ = nullptr;

TEST_F(SampleTree, HoldsEveryDocumentTheMenuOpens) {
  const struct {
    std::string_view path;
    std::string_view magic;
  } files[] = {
      {"setup.exe", "PLACEHOLDER"},
      {"01_Readme\\AdbeRdr709_en_US.exe", "PLACEHOLDER"},
      {"02_Contents\\Content.pdf", "%PDF-"},
      {"02_Contents\\Introduction.pdf", "%PDF-"},
      {"02_Contents\\OrderFormLetter.en.pdf", "%PDF-"},
      {"05_Veridon\\All Proclamations.pdf", "%PDF-"},
      {"07_HTML\\themes_overview.html", "<!DOCTYPE html>"},
      {"09_data\\index.html", "<!DOCTYPE html>"},
      {"07_HTML\\default.css", "/*"},
      {"07_HTML\\IMAGES\\dawn.jpg", "\xFF\xD8\xFF"},
  };
  // Only as many bytes as the expected start has are compared, so the rest of each file is free to
  // change.
  for (const auto& f : files) EXPECT_EQ(Read(f.path).substr(0, f.magic.size()), f.magic) << f.path;
  for (const auto& row : Booklets()) {
    EXPECT_EQ(Read(std::string(kBookletFolder) + "\\" + std::string(row.fileName)).substr(0, 5), "%PDF-");
  }
  // The important files, except the three search files that mastering makes.
  for (const std::string& path : ImportantFiles()) {
    // The ten characters compared cover kw.od, kwt.od and kws.od at once.
    if (path.substr(0, 10) == "09_data\\kw") continue;
    EXPECT_TRUE(fs::is_regular_file(NativePath(Src(), path))) << path;
    if (path.ends_with(".gif")) {
      EXPECT_EQ(Read(path).substr(0, 6), "GIF89a") << path;
    }
  }
  EXPECT_FALSE(fs::exists(NativePath(Src(), kWordIndexFile)));
}

// The pictures, pages and PDFs are published alike: none may come out more
// private than the others (an image library's own file creation did).
TEST_F(SampleTree, GivesEveryFileTheSamePermissions) {
  std::set<fs::perms> seen;
  std::string example;
  for (const auto& entry : fs::recursive_directory_iterator(Src())) {
    if (!entry.is_regular_file()) continue;
    // insert reports true only for the first file with a given set of permissions, so a failure
    // lists one example of each set, not the whole tree.
    if (seen.insert(entry.status().permissions()).second) example += entry.path().string() + "\n";
  }
  EXPECT_EQ(seen.size(), 1u) << "the first file of each kind of permissions:\n" << example;
}

TEST_F(SampleTree, HasAPageWithTitleAndAPdfForEveryProclamation) {
  for (const auto& n : ProclamationNumbers(20, 11)) {
    const std::string page = Read(RevelationPagePath(n));
    EXPECT_NE(page.find("<meta charset=\"windows-1252\">"), std::string::npos);
    const auto open = page.find("<title>");
    ASSERT_NE(open, std::string::npos) << n;
    // Seven is the length of "<title>", so an end tag straight after it, an empty title, fails.
    EXPECT_GT(page.find("</title>"), open + 7) << n;
    EXPECT_EQ(Read(std::string(kSourcePdfFolder) + "\\" + n + ".pdf").substr(0, 5), "%PDF-") << n;
  }
}

TEST_F(SampleTree, ThemeTableHasALineForEachBookletWithKnownNumbers) {
  const auto numbers = ProclamationNumbers(20, 11);
  const std::set<std::string> known(numbers.begin(), numbers.end());
  std::istringstream table(Read(kThemeTableFile));
  std::string line;
  std::size_t lines = 0, withField3 = 0, withPieces = 0;
  while (std::getline(table, line)) {
    ASSERT_FALSE(line.empty());
    // Lines end in CR LF. getline takes away the LF only, so the CR is checked and removed here,
    // before it could end up in the last field.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Cuts the first four fields at their tabs and leaves the remainder for rest. Once no tab is
    // left, start moves to the end of the line and the fields that follow come out empty.
    for (int f = 0; f < 4; ++f) {
      const std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      start = tab == std::string::npos ? line.size() : tab + 1;
    }
    const std::string rest = line.substr(start);
    EXPECT_EQ(fields[0], Booklets()[lines].number);
    EXPECT_EQ(fields[1], Booklets()[lines].title);
    if (!fields[2].empty()) {
      ++withField3;
      EXPECT_TRUE(fields[2].ends_with(" - ")) << line;
    }
    if (rest.find('#') != std::string::npos) ++withPieces;
    ASSERT_FALSE(fields[3].empty());
    for (std::size_t p = 0; p < fields[3].size();) {
      // The numbers stand in one string without separators, and a letter in the fifth place tells
      // a part. In "01820231a0232" the steps are 0182 at 0, 0231a at 4 and 0232 at 9.
      const std::size_t len = p + 4 < fields[3].size() && (fields[3][p + 4] == 'a' || fields[3][p + 4] == 'b') ? 5 : 4;
      EXPECT_TRUE(known.count(fields[3].substr(p, len))) << fields[3].substr(p, len);
      p += len;
    }
    ++lines;
  }
  EXPECT_EQ(lines, kBookletCount);
  // Both optional fields must occur at least once, or the checks on them would pass without having
  // looked at anything.
  EXPECT_GT(withField3, 0u);
  EXPECT_GT(withPieces, 0u);
}

TEST_F(SampleTree, RefusesAFolderThatIsNotEmpty) {
  SampleOptions options;
  options.proclamations = 1;
  EXPECT_THROW(MakeSampleEdition(Src(), options), std::runtime_error);
}

}  // namespace
}  // namespace veridon::edition

namespace veridon::edition {
namespace {

TEST(SampleOutput, WrittenBesideAndNeverOverAnotherFolder) {
  test::TempFolder folder;
  const std::filesystem::path busy = folder.path() / "busy";
  std::filesystem::create_directory(busy);
  std::ofstream(busy / "mine.txt") << "keep";
  SampleOptions options;
  options.proclamations = 2;
  options.threads = 1;
  EXPECT_THROW(MakeSampleEdition(busy, options), EOutputError);
  // The refusal must come before anything is written: the file that was there keeps its content.
  EXPECT_EQ(test::Slurp(busy / "mine.txt"), "keep");

  MakeSampleEdition(folder.path() / "src", options);
  EXPECT_TRUE(std::filesystem::exists(NativePath(folder.path() / "src", kThemeTableFile)));
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.insert(e.path().filename());
  // The parent folder holds the two expected names and nothing else, so a working folder left
  // beside the result would fail here.
  EXPECT_EQ(names, (std::set<std::string>{"busy", "src"}));
}

}  // namespace
}  // namespace veridon::edition
