/*
 * Builds small directory trees in a temporary folder and compares what WalkCdTree returns for them
 * with the expected entries. The results show the entry format: paths relative to the root, joined
 * with backslashes, and folders marked with a leading ">". Tests that care only about content
 * compare sets, while the ordering test works on the returned vector itself. Names are created
 * from UTF-8, but the root is passed in and entries come back in the ANSI code page.
 */
#include "verify/cdwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/ansi.h"
#include "support/temp_folder.h"

namespace veridon {
namespace {
namespace fs = std::filesystem;

class CdWalkTest : public ::testing::Test {
 protected:

  void File(const std::string& utf8Path) {
    fs::create_directories((root_ / utf8Path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the walk starts.
    std::ofstream(root_ / utf8Path) << "x";
  }
  void Folder(const std::string& utf8Path) { fs::create_directories(root_ / utf8Path); }

  test::TempFolder folder_;
  // Must stay declared after folder_, because members are initialised in declaration order and
  // this one reads folder_.
  const fs::path root_ = folder_.path();
};

TEST_F(CdWalkTest, ListsFilesAndFoldersAndSkipsTheControlFiles) {
  File("setup.exe");
  File("02_Contents/Content.pdf");
  File("07_HTML/0/0182.html");
  File("07_HTML/IMAGES/spacer.gif");
  File("05_Veridon/Theme Booklets/20 Früchte des Friedens.pdf");
  Folder("empty");
  // Skipped: names beginning with ".", "keyspace...", and the two control files.
  File(".autorun");
  Folder(".hidden");
  // A skipped folder takes its contents with it, so this file must not appear either.
  File(".hidden/inside.txt");
  File("keyspace.pub");
  File("keyspace");
  File("keyspaceOld/x.txt");
  File("registry.raw");
  File("registry.sig");
  // The control file names are skipped at depth too, not just in the root.
  File("07_HTML/registry.sig");
  // Kept: the comparisons are exact and case-sensitive.
  File("Registry.sig");
  // One letter short of the skipped prefix, whereas "keyspaceOld" above matches it.
  File("keyspac");
  File("registry.sig.bak");

  const std::vector<std::string> walk = WalkCdTree(Utf8ToAnsi(root_.string()));
  const std::set<std::string> got(walk.begin(), walk.end());
  // The literal is split after \xFC because "c" is a hex digit and would otherwise be read as part
  // of the escape.
  const std::set<std::string> expected = {
      "setup.exe", ">02_Contents", "02_Contents\\Content.pdf", ">07_HTML", ">07_HTML\\0",
      "07_HTML\\0\\0182.html", ">07_HTML\\IMAGES", "07_HTML\\IMAGES\\spacer.gif", ">05_Veridon",
      ">05_Veridon\\Theme Booklets", "05_Veridon\\Theme Booklets\\20 Fr\xFC" "chte des Friedens.pdf",
      ">empty", "Registry.sig", "keyspac", "registry.sig.bak"};
  EXPECT_EQ(got, expected);
  // The set hides duplicates; equal sizes prove that no entry was returned twice.
  EXPECT_EQ(walk.size(), got.size());
}

TEST_F(CdWalkTest, WalksEachFolderRightAfterListingIt) {
  File("a/b/c.txt");
  File("a/d.txt");
  File("e/f.txt");
  File("g.txt");
  const std::vector<std::string> walk = WalkCdTree(Utf8ToAnsi(root_.string()));
  ASSERT_EQ(walk.size(), 7u);
  // The appended backslash keeps a sibling such as "ab" from counting as below "a", and a folder
  // from counting as below itself.
  auto below = [](const std::string& entry, const std::string& folder) {
    const std::string path = entry[0] == '>' ? entry.substr(1) : entry;
    return path.rfind(folder + "\\", 0) == 0;
  };
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (walk[i][0] != '>') continue;
    // Everything below the folder follows it at once, before any other name.
    const std::string folder = walk[i].substr(1);
    // For ">a", end moves past ">a\b", "a\b\c.txt" and "a\d.txt" in whatever order they come; no
    // later entry may then start with "a\".
    std::size_t end = i + 1;
    while (end < walk.size() && below(walk[end], folder)) ++end;
    for (std::size_t k = end; k < walk.size(); ++k) EXPECT_FALSE(below(walk[k], folder)) << walk[k];
  }
  EXPECT_EQ(std::count(walk.begin(), walk.end(), ">a"), 1);
}

TEST_F(CdWalkTest, WalksTheCurrentDirectoryWithoutALeadingDot) {
  File("02_Contents/Content.pdf");
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const std::vector<std::string> walk = WalkCdTree(".");
  // The working directory is shared by the whole process, so it is put back before the result is
  // checked.
  fs::current_path(before);
  const std::set<std::string> got(walk.begin(), walk.end());
  EXPECT_EQ(got, (std::set<std::string>{">02_Contents", "02_Contents\\Content.pdf"}));
}

TEST_F(CdWalkTest, LinksAreListedAsFilesAndNeverFollowed) {
  File("07_HTML/0/0182.html");
  // Following this link would lead back into the folder that holds it, without end.
  fs::create_directory_symlink(".", root_ / "loop1");
  fs::create_directory_symlink("..", root_ / "07_HTML" / "loop2");
  fs::create_directory_symlink("/", root_ / "host");
  fs::create_symlink("07_HTML/0/0182.html", root_ / "page.html");
  const std::vector<std::string> walk = WalkCdTree(Utf8ToAnsi(root_.string()));
  const std::set<std::string> got(walk.begin(), walk.end());
  // Links to directories appear without ">", just like the link to a page.
  EXPECT_EQ(got, (std::set<std::string>{">07_HTML", ">07_HTML\\0", "07_HTML\\0\\0182.html", "07_HTML\\loop2", "loop1",
                                        "host", "page.html"}));
  EXPECT_EQ(walk.size(), got.size());
}

TEST_F(CdWalkTest, MissingRootGivesNothing) {
  EXPECT_TRUE(WalkCdTree(Utf8ToAnsi((root_ / "absent").string())).empty());
}

}  // namespace
}  // namespace veridon
