// The temporary folder, the verification thread's priority and the glyph
// pictures on Windows.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cdpath.h"
#include "platform/instance.h"
#include "platform/ui/glyphs.h"
#include "platform/stream.h"
#include "platform/tempdir.h"
#include "platform/thread.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_glyphs.h"
#include "win32_folder.h"

namespace veridon {
namespace {

using test::Win32Folder;

// Points TMP (which GetTempPathW reads first) elsewhere for the life of the object.
class TmpOverride {
 public:
  explicit TmpOverride(const std::wstring& dir) {
    wchar_t old[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    if (n > 0 && n < MAX_PATH) old_ = std::wstring(old, n), had_ = true;
    SetEnvironmentVariableW(L"TMP", dir.c_str());
  }
  ~TmpOverride() { SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

 private:
  std::wstring old_;
  bool had_ = false;
};

// Any name: a user name in Cyrillic, Greek or Chinese, as UTF-16 from the
// system, never through Windows-1252.
TEST(Win32TempDir, IsTheSystemsTemporaryPathWithItsBackslash) {
  for (const wchar_t* name : {L"Tempor\u00E4r", L"\u0422\u0435\u043C\u043F", L"\u0398\u03AD\u03BC\u03B1",
                              L"\u4E34\u65F6"}) {
    Win32Folder base;
    const std::filesystem::path dir = base.path() / name;
    std::filesystem::create_directories(dir);
    TmpOverride tmp(dir.wstring());
    EXPECT_EQ(SystemTempDir().wstring(), dir.wstring() + L"\\");
  }
}

// A run's folder is its own while it runs: another run's clearing leaves it
// and its files alone; a run's folder whose lock is no longer held (its run
// was cut off) goes with its files; and each run's folder goes at its end.
TEST(Win32RunFolder, EndedRunsFoldersGoRunningOnesStay) {
  Win32Folder temp;
  const std::filesystem::path ended = temp.path() / (std::string(TRunFolder::kPrefix) + "ended");
  temp.Write(ended / ".lock");
  temp.Write(ended / "registry.zip");
  std::filesystem::path own;
  {
    TRunFolder running(temp.path());
    own = std::filesystem::path(running.Path());
    EXPECT_FALSE(std::filesystem::exists(ended));
    temp.Write(std::filesystem::path(running.Path() / "registry.zip"));
    TRunFolder next(temp.path());
    EXPECT_NE(next.Path(), running.Path());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(running.Path() / "registry.zip")));
  }
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(Win32TempDir, AFileInItsPlaceIsRefused) {
  Win32Folder base;
  const std::filesystem::path file = base.Write("not-a-folder");
  TmpOverride tmp(file.wstring());
  EXPECT_THROW(SystemTempDir(), EFileError);
}

TEST(Win32DiscClaim, TheSameFolderUnderAnotherSpellingIsTheSameDisc) {
  Win32Folder cd;
  const std::string key = DiscKey(cd.path());
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(DiscKey(cd.path() / L"."), key);
  EXPECT_EQ(DiscKey(cd.path() / L".." / cd.path().filename()), key);
  EXPECT_TRUE(DiscKey(cd.path() / L"missing").empty());
}

// veridon.exe as Explorer and its properties read it: an icon with a layer of
// 256 pixels for the large views (a PNG image, as Windows keeps those) beside
// the small ones, and version information that names the licence.
TEST(Win32Program, IconLayersAndVersionInformation) {
  const NativePath program = ProgramFolder().parent_path() / L"veridon.exe";
  HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << program.native();
  HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(image, group)));
  const int count = directory[4] | directory[5] << 8;
  std::vector<int> widths;
  for (int i = 0; i < count; ++i) widths.push_back(directory[6 + 14 * i] == 0 ? 256 : directory[6 + 14 * i]);
  EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 256}));
  const int id = LookupIconIdFromDirectoryEx(directory, TRUE, 256, 256, LR_DEFAULTCOLOR);
  HRSRC large = FindResourceW(image, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
  ASSERT_NE(large, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, large)));
  EXPECT_EQ(std::string(bytes, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  FreeLibrary(image);

  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeW(program.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  wchar_t* text = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904E4\\LegalCopyright",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), L"Copyright 2008-2027 the Veridon authors. Licensed under the Apache License, Version 2.0.");
}

TEST(Win32Thread, TheVerificationThreadRunsOneStepBelowNormal) {
  int priority = THREAD_PRIORITY_ERROR_RETURN;
  std::thread worker([&] {
    LowerCurrentThreadPriority();
    priority = GetThreadPriority(GetCurrentThread());
  });
  worker.join();
  EXPECT_EQ(priority, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL) << "only the calling thread";
}

// Every glyph has something drawn at 100 % and is twice as large, not blurred
// up, at 200 %; an index outside the list gives an empty picture.
TEST(Win32Glyphs, DrawnAtTheScreensScale) {
  for (int index = 0; index < ui::glyphCount; ++index) {
    for (UINT dpi : {96u, 144u, 192u}) {
      const win32::Picture p = win32::GlyphPicture(index, dpi);
      const int size = static_cast<int>(16 * dpi / 96);
      ASSERT_EQ(p.width, size) << index << " at " << dpi;
      ASSERT_EQ(p.height, size);
      int opaque = 0;
      for (std::size_t i = 3; i < p.bgra.size(); i += 4) opaque += p.bgra[i] == 255;
      EXPECT_GT(opaque, size * size / 10) << index << " at " << dpi;
    }
  }
  const win32::Picture none = win32::GlyphPicture(ui::glyphCount, 96);
  for (std::size_t i = 3; i < none.bgra.size(); i += 4) ASSERT_EQ(none.bgra[i], 0);
}

}  // namespace
}  // namespace veridon
