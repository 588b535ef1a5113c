/*
 * Checks how paths written the Windows way, with backslashes, any letter case and Windows-1252
 * bytes, are turned into the names found on a case-sensitive disk. The tests that touch the disk
 * build a small tree in a ScratchDir, which also becomes the current directory, so relative paths
 * resolve inside it. Plain string resolution comes first, then the lookup that keeps folders
 * between questions and must give the same answers as ResolvePath, and then masks, deletion and
 * renaming on top of the same matching. The path and mask rules that need no disk are checked as
 * tables of text alone.
 */
#include "platform/cdpath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/ansi.h"
#include "scratch.h"

namespace veridon {
namespace {

using test::ScratchDir;

TEST(ResolvePath, MatchesEachPartIgnoringCase) {
  ScratchDir cd;
  cd.Write("09_data/kw.od");
  cd.Write("07_HTML/0/0182.html");
  // The name goes to disk as UTF-8 with a capital Ü, while the case below asks with the single
  // byte FC, a small ü. Both the encoding and the letter case must be bridged for the two to meet.
  cd.Write(u8"02_Contents/Über.pdf");
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"09_data\\kw.od", "09_data/kw.od"},
      {"09_DATA\\KW.OD", "09_data/kw.od"},
      {"07_html\\0\\0182.HTML", "07_HTML/0/0182.html"},
      {"07_html/0/0182.html", "07_HTML/0/0182.html"},
      // Windows-1252 "über" matches the UTF-8 name on disk ignoring case.
      {"02_contents\\\xFC" "ber.pdf", "02_Contents/\xC3\x9C" "ber.pdf"},
      // Parts that are not found are kept as written, and so is all after them.
      {"09_data\\Missing\\kw.od", "09_data/Missing/kw.od"},
      {"nothing", "nothing"},
      // A doubled separator (a drive root with "\" appended) is one separator.
      {"09_data\\\\kw.od", "09_data/kw.od"},
  };
  // The result is compared as text, so a relative question must give a relative answer with
  // forward slashes, and a path that does not exist still gives a usable name.
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(c.path).string(), c.expected) << c.path;
  }
}

// Needs a file system that tells letter case apart, since otherwise the second write would land in
// the first file and there would be nothing to choose between.
TEST(ResolvePath, PrefersTheExactNameOverACaseVariant) {
  ScratchDir cd;
  cd.Write("Data.txt", "upper");
  cd.Write("data.txt", "lower");
  EXPECT_EQ(ResolvePath("data.txt").string(), "data.txt");
  EXPECT_EQ(ResolvePath("Data.txt").string(), "Data.txt");
  // With no exact match, both variants are equally good, so the test accepts either and does not
  // fix which one wins.
  EXPECT_TRUE(ResolvePath("DATA.TXT") == "data.txt" || ResolvePath("DATA.TXT") == "Data.txt");
}

TEST(ResolvePath, AbsoluteSystemPathInFrontOfACdPath) {
  ScratchDir cd;
  cd.Write("05_Veridon/data.zip");
  // GetCurrentDir returns a path with native slashes, so the joined text mixes both separators.
  // The part taken from the system and the part with the wrong letter case must resolve in one go.
  const std::string full = GetCurrentDir() + "\\" + "05_VERIDON" + "\\data.zip";
  EXPECT_EQ(ResolvePath(full), cd.root() / "05_Veridon/data.zip");
  EXPECT_TRUE(FileExists(full));
  // The current directory with "\" appended twice still resolves.
  EXPECT_TRUE(FileExists(GetCurrentDir() + "\\\\05_Veridon\\data.zip"));
}

TEST(FileExists, AFolderIsNoFile) {
  ScratchDir cd;
  cd.Write("setup.exe");
  // A folder with a program's name: a check that only asked whether the name exists would take it
  // for a file that can be started.
  cd.Mkdir("01_Readme/AdbeRdr709_en_US.exe");
  EXPECT_TRUE(FileExists("setup.exe"));
  EXPECT_TRUE(FileExists("SETUP.EXE"));
  EXPECT_FALSE(FileExists("01_Readme\\AdbeRdr709_en_US.exe"));
  EXPECT_TRUE(DirectoryExists("01_readme\\AdbeRdr709_en_US.exe"));
  EXPECT_FALSE(DirectoryExists("setup.exe"));
  EXPECT_FALSE(FileExists("missing.exe"));
  EXPECT_FALSE(FileExists(""));
  // A part below a plain file cannot exist; the answer is a plain false, as for a missing name.
  EXPECT_FALSE(FileExists("setup.exe\\inner"));
}

TEST(CdPathStaysInside, RelativePathsWithoutStepsUpOrDrives) {
  struct Case {
    // Held as std::string because the last case has a NUL inside. As a const char* it would end at
    // the NUL and read as 09_data\kw.od, which is accepted.
    std::string path;
    bool inside;
  } cases[] = {
      {"09_data\\kw.od", true},
      {"05_Veridon\\Theme Booklets\\20 Fr\xFC" "chte.pdf", true},
      {"a/b", true},
      {"a\\\\b", true},  // a doubled separator is one
      {"a.b\\c..d", true},
      {"", true},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"\\\\server\\share\\x", false},
      {"..\\..\\..\\dev\\zero", false},
      {"07_HTML\\..\\..\\x", false},
      {"07_HTML\\.\\default.css", false},
      {"07_HTML\\..", false},
      // Windows drops dots and blanks at the end of a name: these are "..".
      {"07_HTML\\...\\x", false},
      {"07_HTML\\.. \\x", false},
      {"C:\\Windows\\win.ini", false},
      {"c:x", false},
      // Windows devices, in any case, with an extension, as a folder; the
      // names that only contain one stay.
      {"COM1", false},
      {"NUL", false},
      {"07_HTML\\aux", false},
      {"07_HTML\\con.css", false},
      {"07_HTML\\Nul .txt", false},
      {"LPT9\\x", false},
      {"COM\xB9", false},
      {"PRN.tar.gz", false},
      {"COM10", true},
      {"CONSOLE.txt", true},
      {"07_HTML\\nullable.css", true},
      {"LPT0", true},
      // Names that Windows reads as other names, or as masks.
      {"07_HTML\\default.css.", false},
      {"07_HTML\\default.css ", false},
      {"07_HTML \\default.css", false},
      {"07_HTML\\*.css", false},
      {"07_HTML\\default.cs?", false},
      {"07_HTML\\default.css:stream", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"a\tb", false},
      {" leading blank", true},
      {std::string("09_data\\kw.od\0x", 16), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CdPathStaysInside(c.path), c.inside) << c.path;
}

TEST(CdLookup, FindsWhatResolvePathFindsAndTellsItsKind) {
  ScratchDir cd;
  cd.Write("09_data/kw.od");
  cd.Write("07_HTML/0/0182.html");
  cd.Write(u8"02_Contents/Über.pdf");
  cd.Write("Data.txt", "upper");
  cd.Write("data.txt", "lower");
  cd.Mkdir("07_HTML/IMAGES");
  // A plain blocking open of a FIFO for reading waits for a writer, so its kind has to be found
  // without such an open.
  ASSERT_EQ(::mkfifo((cd.root() / "fifo").c_str(), 0600), 0);
  // Links are judged by what they lead to: this one reaches a device and is Other, the next
  // reaches nothing and is Missing, and link.od reaches a regular file and is File.
  std::filesystem::create_symlink("/dev/null", cd.root() / "device");
  std::filesystem::create_symlink("missing", cd.root() / "dangling");
  std::filesystem::create_symlink("09_data/kw.od", cd.root() / "link.od");
  struct Case {
    const char* path;
    CdEntryKind kind;
  } cases[] = {
      {"09_data\\kw.od", CdEntryKind::File},
      {"09_DATA\\KW.OD", CdEntryKind::File},
      {"07_html\\0\\0182.HTML", CdEntryKind::File},
      {"07_html/0/0182.html", CdEntryKind::File},
      {"02_contents\\\xFC" "ber.pdf", CdEntryKind::File},
      {"data.txt", CdEntryKind::File},
      {"Data.txt", CdEntryKind::File},
      {"07_HTML\\images", CdEntryKind::Folder},
      {"07_HTML", CdEntryKind::Folder},
      {"link.od", CdEntryKind::File},
      {"fifo", CdEntryKind::Other},
      {"device", CdEntryKind::Other},
      {"dangling", CdEntryKind::Missing},
      {"09_data\\Missing\\kw.od", CdEntryKind::Missing},
      {"09_data\\kw.od\\inner", CdEntryKind::Missing},
      {"nothing", CdEntryKind::Missing},
      {"", CdEntryKind::Missing},
      {"..\\09_data\\kw.od", CdEntryKind::Outside},
      {"/etc/passwd", CdEntryKind::Outside},
  };
  CdLookup lookup;
  // Twice each, so that the folders kept from the first round serve the second.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      std::string native;
      EXPECT_EQ(lookup.Kind(c.path, &native), c.kind) << c.path;
      if (c.kind == CdEntryKind::Outside) {
        // A refused path must yield no native name, so a caller that overlooks the kind has
        // nothing to open.
        EXPECT_EQ(native, "") << c.path;
      } else if (std::string_view(c.path) != "") {
        // Holds for Missing too: the native name is then the path as far as it was matched, with
        // the rest as written. The empty path is left out, so its native name is not fixed here.
        EXPECT_EQ(native, ResolvePath(c.path).string()) << c.path;
      }
    }
  }
  // Below another root, the native paths are below that root.
  CdLookup below(GetCurrentDir() + "\\07_HTML");
  std::string native;
  EXPECT_EQ(below.Kind("0\\0182.html", &native), CdEntryKind::File);
  EXPECT_EQ(native, (cd.root() / "07_HTML/0/0182.html").string());
}

// The walk goes up by "..": when a folder was moved away meanwhile, ".." is
// some other folder, and the walk must end there instead of going on in it.
TEST(WalkNativeTree, EndsWhenAFolderWasMovedAwayDuringTheWalk) {
  ScratchDir cd;
  cd.Write("cd/a/x.txt");
  cd.Write("cd/b/y.txt");
  cd.Write("cd/c/z.txt");
  cd.Mkdir("elsewhere");
  std::vector<std::string> visited;
  int leaves = 0;
  bool moved = false;
  WalkNativeTree(
      "cd",
      [&](const NativeFolderEntry& entry) {
        // Names are relative to the walked folder and a folder is reported before its contents, so
        // the list starts with, say, "a" and then "a/x.txt".
        visited.push_back(entry.native);
        if (!entry.realFolder && !moved) {
          // The first file, inside the first folder walked: that folder goes.
          const std::string folder = visited[visited.size() - 2];
          // At the first file the entry before the last is its folder, "a" in that example. After
          // the move, ".." from inside it is "elsewhere" and no longer "cd".
          std::filesystem::rename(cd.root() / "cd" / folder, cd.root() / "elsewhere" / folder);
          moved = true;
        }
        return true;
      },
      [&] { ++leaves; });
  // Without this, a walk that met no file at all would never have put the way up to the test.
  ASSERT_TRUE(moved);
  // A folder, its file, and nothing after the way up failed.
  EXPECT_EQ(visited.size(), 2u) << ::testing::PrintToString(visited);
  // One folder was reported and one leave call came, so the two stay balanced even though the walk
  // broke off.
  EXPECT_EQ(leaves, 1);
}

// More folders than the lookup keeps open, visited down, up and across: each
// order reopens folders another way.
TEST(CdLookup, DeepFoldersInAnyOrder) {
  ScratchDir cd;
  constexpr int kDepth = 100;
  std::vector<std::string> paths;  // paths[k]: the file at depth k
  std::vector<std::string> natives;
  std::string folder;
  std::string native;
  for (int k = 0; k < kDepth; ++k) {
    // Builds the question with backslashes and, beside it, the disk name with slashes: for k = 1
    // they are Dir\sub\f.txt and Dir/sub/f.txt.
    folder += (k == 0 ? "" : "\\") + std::string(k % 2 == 0 ? "Dir" : "sub");
    native += (k == 0 ? "" : "/") + std::string(k % 2 == 0 ? "Dir" : "sub");
    paths.push_back(folder + "\\f.txt");
    cd.Write(native + "/f.txt", std::to_string(k));
    natives.push_back(native + "/f.txt");
  }
  std::vector<int> down(kDepth);
  for (int k = 0; k < kDepth; ++k) down[k] = k;
  std::vector<int> up(down.rbegin(), down.rend());
  std::vector<int> across;
  // Alternates between the two ends and meets in the middle: 0, 99, 1, 98 and so on to 49, 50.
  // Each depth comes up once, with the longest jumps first.
  for (int k = 0; k < kDepth; ++k) across.push_back(k % 2 == 0 ? k / 2 : kDepth - 1 - k / 2);
  for (const auto& order : {down, up, across}) {
    // A fresh lookup for each order, so that folders kept from the previous order cannot help this
    // one.
    CdLookup lookup;
    for (int k : order) {
      std::string found;
      // Letter case differs on every other level.
      EXPECT_EQ(lookup.Kind(k % 3 == 0 ? AnsiUpperCase(paths[k]) : paths[k], &found), CdEntryKind::File) << k;
      // The answer carries the spelling on disk, however the question was written: for k = 3,
      // DIR\SUB\DIR\SUB\F.TXT gives Dir/sub/Dir/sub/f.txt.
      EXPECT_EQ(found, natives[k]) << k;
    }
    EXPECT_EQ(lookup.Kind(folder + "\\missing.txt"), CdEntryKind::Missing);
  }
}

// Only the last part of the path is a mask, and it must cover the whole name: kw*.pdf takes
// neither xkw1.pdf nor kw1.pdf.bak. As on Windows, *.* also takes README, which has no dot.
// Folders are listed along with files, and a missing folder gives an empty list.
TEST(FindFiles, MasksMatchNamesIgnoringCase) {
  ScratchDir cd;
  for (const char* name : {"kw0182.pdf", "KW0012a.PDF", "kw.pdf", "xkw1.pdf", "kw1.pdf.bak", "README", "a.b.c"}) {
    cd.Write(std::string("tmp/") + name);
  }
  cd.Mkdir("tmp/kwfolder.pdf");
  struct Case {
    const char* mask;
    std::vector<std::string> expected;
  } cases[] = {
      {"tmp\\kw*.pdf", {"KW0012a.PDF", "kw.pdf", "kw0182.pdf", "kwfolder.pdf"}},
      {"tmp\\*.*", {"KW0012a.PDF", "README", "a.b.c", "kw.pdf", "kw0182.pdf", "kw1.pdf.bak", "kwfolder.pdf",
                    "xkw1.pdf"}},
      // "?" stands for exactly one character.
      {"TMP\\kw?.pdf", {}},
      {"tmp\\kw?.pdf*", {"kw1.pdf.bak"}},
      {"tmp\\?kw*", {"xkw1.pdf"}},
      {"tmp\\*", {"KW0012a.PDF", "README", "a.b.c", "kw.pdf", "kw0182.pdf", "kw1.pdf.bak", "kwfolder.pdf",
                  "xkw1.pdf"}},
      {"tmp\\readme", {"README"}},
      {"tmp\\*.c", {"a.b.c"}},
      {"missing\\*.*", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found = FindFiles(c.mask);
    // The order of the result is not part of the promise. Sorting by byte value puts capitals
    // before small letters, which is how the expected lists are written.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected) << c.mask;
  }
}

TEST(FindFiles, AbsoluteMaskAsTheCloseHandlerBuildsIt) {
  ScratchDir cd;
  cd.Write("t/kw0182.pdf");
  // The result holds bare names even for an absolute mask, so a caller has to put the folder in
  // front again before using them.
  EXPECT_EQ(FindFiles(GetCurrentDir() + "\\t\\kw*.pdf"), std::vector<std::string>{"kw0182.pdf"});
}

TEST(MatchesMask, Wildcards) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"registry.raw", "*.*", true}, {"noext", "*.*", true},   {"", "*", true},
      {"abc", "a*c", true},          {"abbbc", "a*b*c", true}, {"ac", "a?c", false},
      {"abc", "A?C", true},          {"\xE4nd", "\xC4*", true}, {"abc", "ab", false},
      {"ab", "abc", false},          {"aXbXc", "a*c", true},   {"abcd", "a*c", false},
  };
  // In abbbc the first star can stop at any b, and the match must still reach the final c; abcd
  // fails against a*c because text is left over.
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(DeleteFile, DeletesFilesButNotFolders) {
  ScratchDir cd;
  cd.Write("tmp/kw0182.pdf");
  cd.Mkdir("tmp/folder");
  EXPECT_TRUE(DeleteFile("TMP\\KW0182.PDF"));
  EXPECT_FALSE(std::filesystem::exists(cd.root() / "tmp/kw0182.pdf"));
  // The second attempt finds nothing and reports false, so true means that a file was really
  // removed.
  EXPECT_FALSE(DeleteFile("tmp\\kw0182.pdf"));
  EXPECT_FALSE(DeleteFile("tmp\\folder"));
  EXPECT_TRUE(std::filesystem::is_directory(cd.root() / "tmp/folder"));
}

// POSIX rename silently replaces an existing target, so the refusal has to come from RenameFile
// itself.
TEST(RenameFile, NeverReplaces) {
  ScratchDir cd;
  cd.Write("0182", "new");
  cd.Write("kw0182.pdf", "old");
  cd.Write("0183", "n3");
  cd.Write("KW0183a.pdf", "o3");
  cd.Write("0184", "n4");
  // An existing target, also one that differs only in letter case, stays.
  EXPECT_FALSE(RenameFile("0182", "kw0182.pdf"));
  EXPECT_EQ(ScratchDir::Read(cd.root() / "kw0182.pdf"), "old");
  // A refused rename must also leave the source in place, or its content would be lost.
  EXPECT_EQ(ScratchDir::Read(cd.root() / "0182"), "new");
  // On this disk kw0183A.pdf would be a free name, but on Windows it is the same file as
  // KW0183a.pdf, so it counts as taken.
  EXPECT_FALSE(RenameFile("0183", "kw0183A.pdf"));
  EXPECT_EQ(ScratchDir::Read(cd.root() / "KW0183a.pdf"), "o3");
  // A free name takes the file.
  EXPECT_TRUE(RenameFile("0184", "kw0184.pdf"));
  EXPECT_EQ(ScratchDir::Read(cd.root() / "kw0184.pdf"), "n4");
  EXPECT_FALSE(std::filesystem::exists(cd.root() / "0184"));
  EXPECT_FALSE(RenameFile("missing", "kw9999.pdf"));
}

TEST(ExtractFilePath, SplitsAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"02_Contents\\Content.pdf", "02_Contents\\", "Content.pdf"},
      {"Content.pdf", "", "Content.pdf"},
      {"/cd\\07_HTML\\0\\0182.html", "/cd\\07_HTML\\0\\", "0182.html"},
      {"/tmp/x", "/tmp/", "x"},
      {"folder\\", "folder\\", ""},
      {"", "", ""},
  };
  // The folder keeps its trailing separator, so folder and name joined give the path back
  // unchanged. Either kind of separator counts, whichever comes last.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
  }
}

TEST(GetCurrentDir, IsTheProcessDirectoryWithoutTrailingSeparator) {
  ScratchDir cd;
  // The system reports the directory in UTF-8, and the function hands it out in the ANSI code page
  // like the other paths here.
  EXPECT_EQ(GetCurrentDir(), Utf8ToAnsi(cd.root().string()));
  std::filesystem::current_path("/");
  // At the root the separator is the whole name and must stay; stripping it would leave an empty
  // path.
  EXPECT_EQ(GetCurrentDir(), "/");
}

}  // namespace
}  // namespace veridon
