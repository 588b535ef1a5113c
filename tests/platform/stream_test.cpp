/*
 * Checks the file, memory and failing streams, mainly where they meet an edge: the end of the
 * data, a changed size, a missing or special file. File tests work in a temporary folder and pass
 * names as 8-bit text, in which a backslash separates folders and letter case need not match.
 * Failures to open arrive as EFileError.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/ansi.h"
#include "support/FailingStream.h"
#include "support/temp_folder.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
 protected:
  // The path of a file in the test folder, in the system's 8-bit text.
  std::string PathOf(const std::string& name) const { return Utf8ToAnsi((dir_ / name).string()); }

  // Must stay ahead of dir_, whose initialiser reads it: members are built in the order of
  // declaration.
  test::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(FileStreamTest, WritesAndReadsBackAFile) {
  std::string bytes(70000, '\0');
  // As 7 is odd, the pattern runs through all 256 byte values before it repeats, zeros and line
  // breaks included.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteWholeFile(PathOf("a.bin"), bytes);
  EXPECT_EQ(ReadWholeFile(PathOf("a.bin")), bytes);

  TFileStream f(PathOf("a.bin"), TFileStream::Mode::OpenRead);
  char buf[10];
  // 70000 - 4 = 69996; Seek returns the new position counted from the start.
  EXPECT_EQ(f.Seek(-4, SeekOrigin::End), 69996);
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);  // fewer only at the end
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
}

TEST_F(FileStreamTest, CreateTruncatesAndSetSizeResizes) {
  WriteWholeFile(PathOf("b.bin"), "long old contents");
  {
    TFileStream f(PathOf("b.bin"), TFileStream::Mode::Create);
    f.Write("abc", 3);
    f.SetSize(2);
  }
  // The inner block has closed the stream by now. Create dropped the old text, "abc" was written,
  // and SetSize(2) cut it to "ab".
  EXPECT_EQ(ReadWholeFile(PathOf("b.bin")), "ab");
}

TEST_F(FileStreamTest, BackslashSeparatesFolders) {
  fs::create_directories(dir_ / "sub");
  WriteWholeFile(PathOf("sub") + "\\c.txt", "x");
  EXPECT_EQ(ReadWholeFile(PathOf("sub/c.txt")), "x");
}

TEST_F(FileStreamTest, NamesDifferingInLetterCaseFindTheFile) {
  fs::create_directories(dir_ / "Data");
  WriteWholeFile(PathOf("Data") + "\\KW.od", "x");
  EXPECT_EQ(ReadWholeFile(PathOf("data") + "\\kw.OD"), "x");
}

TEST_F(FileStreamTest, ErrorsNameTheFile) {
  const std::string missing = PathOf("missing.od");
  try {
    TFileStream f(missing, TFileStream::Mode::OpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_THROW(ReadWholeFile(PathOf("")), EFileError);  // a folder is no file
  EXPECT_THROW(WriteWholeFile(PathOf("nofolder") + "\\x", "y"), EFileError);
}

TEST_F(FileStreamTest, OpenRegularTakesRegularFilesOnlyAndNeverWaits) {
  WriteWholeFile(PathOf("file"), "content");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // opening it plainly would wait for a writer
  fs::create_symlink("/dev/zero", dir_ / "device");
  fs::create_symlink("file", dir_ / "link");
  struct Case {
    const char* name;
    const char* error;  // nullptr: opens
  } cases[] = {{"file", nullptr},
               {"link", nullptr},
               {"fifo", "Not a regular file"},
               {"device", "Not a regular file"},
               {"folder", "Is a directory"},
               {"missing", "No such file or directory"}};
  for (const Case& c : cases) {
    // The name for messages is given apart from the real path, and errors must show this one.
    const std::string name = std::string("CD\\") + c.name;
    try {
      TFileStream f(dir_ / c.name, name, TFileStream::Mode::OpenRegular);
      EXPECT_EQ(c.error, nullptr) << c.name;
      char buf[16];
      // "content" has 7 bytes, whether it is opened directly or through the link.
      EXPECT_EQ(f.Read(buf, sizeof buf), 7u);
    } catch (const EFileError& e) {
      // Stops before a null error is appended to a string below.
      ASSERT_NE(c.error, nullptr) << c.name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + name + "\". " + c.error);
    }
  }
}

TEST(MemoryStreamTest, ReadsWritesSeeksAndResizes) {
  TMemoryStream m("hello");
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "hel");
  // Writing starts at position 3: "LO" replaces "lo", and the other five bytes grow the data from
  // 5 to 10.
  m.Write("LOWORLD", 7);  // overwrites the rest and grows
  EXPECT_EQ(m.Data(), "helLOWORLD");
  EXPECT_EQ(m.Seek(2, SeekOrigin::End), 12);
  m.Write("!", 1);  // past the end: the gap is zeros
  EXPECT_EQ(m.Data(), std::string("helLOWORLD\0\0!", 13));
  m.SetSize(4);
  EXPECT_EQ(m.Data(), "helL");
  // The position is not before the new end at 4, so nothing is read. Seeking back by 100 then
  // stops at 0 instead of going negative.
  EXPECT_EQ(m.Read(buf, 8), 0u);
  EXPECT_EQ(m.Seek(-100, SeekOrigin::Current), 0);
  EXPECT_EQ(m.Read(buf, 8), 4u);
}

TEST(FailingStreamTest, DeliversItsLimitThenFails) {
  // The limit of 4 holds for reading and writing separately. Reads give 3, then 1, then 0 as at an
  // ordinary end, while the write beyond it throws and adds nothing.
  test::FailingStream s("0123456789", 4);
  char buf[8];
  EXPECT_EQ(s.Read(buf, 3), 3u);
  EXPECT_EQ(s.Read(buf, 3), 1u);
  EXPECT_EQ(s.Read(buf, 3), 0u);
  s.Write("abcd", 4);
  EXPECT_THROW(s.Write("e", 1), EFileError);
  EXPECT_EQ(s.Written(), "abcd");
}

}  // namespace
}  // namespace veridon
