// NativePath on Windows, held against the C++ runtime's std::filesystem::path,
// whose operations it stands in for; and the native-path calls that go with it
// (UTF-8 text of a path, what stands at a path, one file under two names).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cdpath.h"
#include "platform/native_path.h"
#include "platform/win32/win32.h"
#include "win32_folder.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;
using test::Win32Folder;

// Paths of every shape the program meets: drives with and without a root,
// servers, relative paths, trailing and doubled separators, "/" for "\".
const std::vector<std::wstring> kPaths = {
    L"",           L"C:",          L"C:\\",          L"C:x",           L"C:\\x",          L"C:\\x\\",
    L"C:\\x\\y",   L"C:/x/y.pdf",  L"C:\\\\x\\\\y",  L"\\",            L"\\x",            L"\\\\server",
    L"\\\\server\\share",          L"\\\\server\\share\\x",            L"x",              L"x\\",
    L"x\\y",       L"x/y/",        L"x\\\\y",        L".",             L"..\\x",          L"\u0434\u0438\u0441\u043a\\\u5149",
};

std::wstring Shown(const std::wstring& s) { return L"\"" + s + L"\""; }

TEST(NativePath, ParentAndFilenameAsTheRuntimesPath) {
  for (const std::wstring& p : kPaths) {
    SCOPED_TRACE(win32::Ansi(Shown(p)));
    EXPECT_EQ(NativePath(p).parent_path().native(), fs::path(p).parent_path().native());
    EXPECT_EQ(NativePath(p).filename().native(), fs::path(p).filename().native());
  }
}

TEST(NativePath, AppendingAsTheRuntimesPath) {
  const std::vector<std::wstring> parts = {L"", L"y", L"y\\z", L"\\y", L"C:y", L"C:\\y", L"D:y", L"D:\\y",
                                           L"\\\\server\\y"};
  for (const std::wstring& p : kPaths) {
    for (const std::wstring& part : parts) {
      SCOPED_TRACE(win32::Ansi(Shown(p) + L" / " + Shown(part)));
      EXPECT_EQ((NativePath(p) / NativePath(part)).native(), (fs::path(p) / fs::path(part)).native());
    }
  }
}

TEST(NativePath, EqualAsTheRuntimesPath) {
  const std::vector<std::wstring> more = {L"C:/x/y", L"c:\\x\\y", L"x//y", L"x/y", L"x\\y\\\\", L"\\\\server/share"};
  std::vector<std::wstring> all = kPaths;
  all.insert(all.end(), more.begin(), more.end());
  for (const std::wstring& a : all) {
    for (const std::wstring& b : all) {
      SCOPED_TRACE(win32::Ansi(Shown(a) + L" == " + Shown(b)));
      EXPECT_EQ(NativePath(a) == NativePath(b), fs::path(a) == fs::path(b));
    }
  }
}

TEST(NativePath, NarrowTextIsUtf8AndComesBackAsIt) {
  // Cyrillic, Greek, Chinese and a letter beyond the 16-bit plane (a pair of
  // UTF-16 units).
  const std::string utf8 = "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA \xCE\x94\xCE\xAF \xE5\x85\x89 \xF0\x9F\x93\x80.pdf";
  const std::wstring wide = L"\u0434\u0438\u0441\u043a \u0394\u03af \u5149 \U0001F4C0.pdf";
  EXPECT_EQ(NativePath(utf8).native(), wide);
  EXPECT_EQ(NativeFromText(utf8).native(), wide);
  EXPECT_EQ(NativeText(NativePath(wide)), utf8);
  EXPECT_EQ((NativePath(L"C:\\x") / "registry.zip").native(), L"C:\\x\\registry.zip");
  EXPECT_TRUE(NativeText(NativePath()).empty());
}

TEST(NativePath, WhatStandsThere) {
  Win32Folder dir;
  const NativePath folder = dir.path();
  dir.Write(L"\u5149.zip", "PK");
  std::uint64_t size = 99;
  EXPECT_EQ(NativeEntryKind(folder / L"\u5149.zip", &size), CdEntryKind::File);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(NativeEntryKind(folder), CdEntryKind::Folder);
  errno = 0;
  EXPECT_EQ(NativeEntryKind(folder / L"missing.zip"), CdEntryKind::Missing);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(NativePathTaken(folder / L"\u5149.zip"));
  EXPECT_TRUE(NativePathTaken(folder));
  EXPECT_FALSE(NativePathTaken(folder / L"missing.zip"));
}

TEST(NativePath, OneFileUnderTwoNames) {
  Win32Folder dir(true);
  dir.Write(L"a.sig");
  ASSERT_TRUE(CreateHardLinkW((dir.path() / L"b.sig").c_str(), (dir.path() / L"a.sig").c_str(), nullptr));
  dir.Write(L"c.sig");
  EXPECT_TRUE(SameFile("a.sig", "A.SIG"));
  EXPECT_TRUE(SameFile("a.sig", ".\\a.sig"));
  EXPECT_TRUE(SameFile("a.sig", "b.sig")) << "a hard link";
  EXPECT_FALSE(SameFile("a.sig", "c.sig"));
  EXPECT_FALSE(SameFile("a.sig", "missing.sig"));
}

}  // namespace
}  // namespace veridon
