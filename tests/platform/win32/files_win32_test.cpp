// The Windows file calls: CD paths in Windows-1252 outside ASCII, the file
// search, deleting, renaming without replacing, binary file streams, and the
// paths that Windows opens as devices or as other files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/cdpath.h"
#include "platform/stream.h"
#include "platform/win32/win32.h"
#include "win32_folder.h"

namespace veridon {
namespace {

using test::Win32Folder;

// "Grüße\Übersicht.pdf" as the system speaks it (Windows-1252) and as the disc holds it (UTF-16).
const std::string kAnsiFolder = "Gr\xFC\xDF" "e";
// The literal is split after the escape because a hex escape takes in every hex digit that
// follows, and the b and e of the name would be read as part of it.
const std::string kAnsiFile = kAnsiFolder + "\\\xDC" "bersicht.pdf";

TEST(Win32Files, PathsOutsideAsciiOpenThroughTheWideCalls) {
  Win32Folder cd(true);
  // The name is given in UTF-16, so the file on disc does not depend on the conversion being
  // tested.
  cd.Write(std::filesystem::path(L"Gr\u00FC\u00DFe") / L"\u00DCbersicht.pdf", "%PDF");
  EXPECT_TRUE(FileExists(kAnsiFile));
  EXPECT_TRUE(FileExists("gr\xDC\xDF" "e/\xFC" "BERSICHT.PDF")) << "letter case and '/' as Windows takes them";
  EXPECT_FALSE(FileExists(kAnsiFolder)) << "a folder is no file";
  EXPECT_TRUE(DirectoryExists(kAnsiFolder));
  EXPECT_EQ(ReadWholeFile(kAnsiFile), "%PDF");
  const std::vector<std::string> names = FindFiles(kAnsiFolder + "\\*.pdf");
  // The names come back without the folder that was in the mask.
  EXPECT_EQ(names, std::vector<std::string>{"\xDC" "bersicht.pdf"});
  EXPECT_EQ(GetCurrentDir(), win32::Ansi(cd.path().wstring()));
}

TEST(Win32Files, FindFilesMatchesTheLongNamesOnly) {
  Win32Folder cd(true);
  for (const char* name : {"kw0182.pdf", "KW0183.PDF", "kw0184.pdfx", "other.pdf", "kwlong name.pdf"}) cd.Write(name);
  // Sorted because the test relies on no order of the search; capitals sort before small letters,
  // so KW0183.PDF comes first.
  std::vector<std::string> names = FindFiles("kw*.pdf");
  std::sort(names.begin(), names.end());
  // "kw0184.pdfx" has the 8.3 name KW0184~1.PDF, which the system's own mask would match.
  EXPECT_EQ(names, (std::vector<std::string>{"KW0183.PDF", "kw0182.pdf", "kwlong name.pdf"}));
  EXPECT_TRUE(FindFiles("missing\\*.*").empty());
}

TEST(Win32Files, DeleteAndRenameNeverReplace) {
  Win32Folder cd(true);
  // The two contents differ, so reading a file back tells which of them has survived.
  cd.Write("a.pdf", "new");
  cd.Write("kwa.pdf", "old");
  cd.Write("sub/x", "x");
  EXPECT_FALSE(RenameFile("a.pdf", "KWA.PDF")) << "an existing name, in any letter case, is not replaced";
  EXPECT_EQ(Win32Folder::Read(cd.path() / "kwa.pdf"), "old");
  EXPECT_TRUE(RenameFile("a.pdf", "kwb.pdf"));
  EXPECT_EQ(Win32Folder::Read(cd.path() / "kwb.pdf"), "new");
  EXPECT_FALSE(DeleteFile("sub")) << "a folder is not deleted as a file";
  EXPECT_TRUE(DirectoryExists("sub"));
  EXPECT_TRUE(DeleteFile("kwb.pdf"));
  EXPECT_FALSE(FileExists("kwb.pdf"));
  EXPECT_FALSE(DeleteFile("kwb.pdf"));
}

// Where Windows would open a device or another file than the one a path
// spells, the path leaves the CD, as on Linux: never looked up, never opened.
TEST(Win32Files, DevicesAndNamesWindowsChangesAreOutsideTheCd) {
  Win32Folder cd(true);
  cd.Write("07_HTML/default.css", "css");
  CdLookup lookup;
  EXPECT_EQ(lookup.Kind("07_HTML\\default.css"), CdEntryKind::File);
  for (const char* path : {"COM1", "NUL", "aux", "CON.txt", "07_HTML\\NUL", "07_HTML\\default.css.",
                           "07_HTML\\default.css ", "07_HTML\\*.css", "07_HTML\\default.css:x"}) {
    EXPECT_FALSE(CdPathStaysInside(path)) << path;
    EXPECT_EQ(lookup.Kind(path), CdEntryKind::Outside) << path;
  }
}

TEST(Win32Files, FileStreamsAreBinaryAndNameTheFileOnFailure) {
  Win32Folder cd(true);
  {
    TFileStream out("line.bin", TFileStream::Mode::Create);
    out.Write("a\nb\x1A" "c", 5);
  }
  EXPECT_EQ(Win32Folder::Read(cd.path() / "line.bin"), std::string("a\nb\x1A" "c", 5));
  TFileStream in("line.bin", TFileStream::Mode::OpenRead);
  EXPECT_EQ(in.Seek(0, SeekOrigin::End), 5);
  in.Seek(2, SeekOrigin::Begin);
  char buffer[8] = {};
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), std::string("b\x1A" "c", 3));
  try {
    errno = 0;
    TFileStream missing("none\\there.od", TFileStream::Mode::OpenRead);
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"none\\there.od\""), std::string::npos) << e.what();
    EXPECT_EQ(errno, ENOENT) << "the archive reader tells a missing file by it";
  }
}

TEST(Win32Files, FileStreamSizeChangesKeepThePosition) {
  Win32Folder cd(true);
  TFileStream file("size.bin", TFileStream::Mode::Create);
  file.Write("abcdef", 6);
  file.Seek(2, SeekOrigin::Begin);
  file.SetSize(4);
  EXPECT_EQ(file.Seek(0, SeekOrigin::Current), 2);
  file.SetSize(6);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("cd\0\0", 4)) << "a file made longer reads zeros";
}

// OpenRegular opens files on a disk only: a pipe or a device under a file's
// name is refused, and opening never waits on one.
TEST(Win32Files, OpenRegularRefusesPipesAndDevices) {
  const std::wstring pipeName = L"\\\\.\\pipe\\veridon-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  for (const std::wstring& path : {pipeName, std::wstring(L"NUL")}) {
    try {
      TFileStream stream(NativePath(path), "device", TFileStream::Mode::OpenRegular);
      ADD_FAILURE() << "opened " << win32::Ansi(path);
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find("Not a regular file"), std::string::npos) << e.what();
    }
  }
  CloseHandle(pipe);
}

}  // namespace
}  // namespace veridon
