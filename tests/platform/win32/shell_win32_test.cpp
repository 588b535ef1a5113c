// The shell's verbs through ShellExecuteW: a file type of the test's own,
// registered in the classes root (Wine reads associations there only), whose
// "open" command writes the file it was given into a result file; the test
// waits for that file with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/shell.h"
#include "platform/win32/win32.h"
#include "win32_folder.h"

namespace veridon {
namespace {

using test::Win32Folder;

// .vdtest -> VeridonTestFile\shell\open\command, removed again.
class TestFileType {
 public:
  explicit TestFileType(const std::wstring& command) {
    Set(L".vdtest", L"VeridonTestFile");
    Set(L"VeridonTestFile\\shell\\open\\command", command);
  }
  ~TestFileType() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VeridonTestFile");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".vdtest");
  }

 private:
  static void Set(const wchar_t* key, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
};

std::string WaitForFile(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = Win32Folder::Read(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Win32Folder::Read(path);
}

// A bare name is the file of that name in the working directory, also when
// the process's current directory is elsewhere; the path reaches the program
// whole, its folder outside ASCII included.
TEST(Win32Shell, OpenFindsABareNameInTheWorkingDirectory) {
  Win32Folder folder;
  const std::filesystem::path docs = folder.path() / L"Dokumente \u00C4";
  folder.Write(std::filesystem::path(L"Dokumente \u00C4") / L"0182.vdtest", "page");
  const std::filesystem::path out = folder.path() / L"opened.txt";
  TestFileType type(L"cmd.exe /c echo %1> \"" + out.wstring() + L"\"");
  MakeSystemShell()->Execute("open", "0182.vdtest", docs.wstring() + L"\\");
  const std::string opened = WaitForFile(out);
  EXPECT_NE(opened.find("0182.vdtest"), std::string::npos) << opened;
  EXPECT_NE(opened.find("Dokumente"), std::string::npos) << "the working directory's file, not a bare name: " << opened;
}

}  // namespace
}  // namespace veridon
