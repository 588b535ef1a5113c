#include "platform/zip_reader.h"
#include "platform/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "scratch.h"

namespace veridon {
namespace {

using test::ScratchDir;

// Writes an archive with the given entries (name, content), unencrypted.
void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 std::string_view password = {}) {
  // One password serves all entries, and an archive already at the path is replaced, which a later
  // test relies on.
  TZipWriter writer(path);
  for (const auto& [name, bytes] : entries) writer.Add(name, bytes, password);
  writer.Close();
}

// Flips a byte in the middle of the first entry's stored data.
void DamageFirstEntry(const std::filesystem::path& path) {
  std::string bytes = ScratchDir::Read(path);
  // A local header has 30 fixed bytes before the name. A failed ASSERT leaves only this helper;
  // the calling test goes on.
  ASSERT_GT(bytes.size(), 30u);
  // The casts to unsigned char keep bytes from 0x80 up from turning negative: 0x34 0x12 reads as
  // 0x1234.
  auto le16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  // The compressed size is at offset 18, the name length at 26 and the extra field length at 28.
  // With the name "0182" and no extra field the data would start at 34.
  const std::size_t compressed = le16(18) | (le16(20) << 16);
  const std::size_t start = 30 + le16(26) + le16(28);
  ASSERT_GT(compressed, 4u);
  // XOR with a value other than zero is sure to change the byte. The headers stay intact, so the
  // archive still opens and only the extraction fails.
  bytes[start + compressed / 2] = static_cast<char>(bytes[start + compressed / 2] ^ 0x55);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The number makes each content different, so a test notices when the wrong entry was extracted.
std::string Pdf(int n) { return "%PDF-1.4 proclamation " + std::to_string(n) + std::string(2000, 'x'); }

TEST(TAbUnZipper, OpenFindAndExtract) {
  ScratchDir cd;
  cd.Mkdir("05_Veridon");
  cd.Mkdir("tmp");
  MakeArchive("05_Veridon\\data.zip", {{"0182", Pdf(182)}, {"0012a", Pdf(12)}});
  TAbUnZipper unzip;
  unzip.SetBaseDirectory(cd.root() / "tmp");
  unzip.SetFileName("05_VERIDON\\Data.zip");
  EXPECT_EQ(unzip.FileName(), "05_VERIDON\\Data.zip");
  EXPECT_EQ(unzip.EntryNames(), (std::vector<std::string>{"0182", "0012a"}));
  EXPECT_EQ(unzip.FindFile("0182"), 0);
  EXPECT_EQ(unzip.FindFile("0012A"), 1);
  EXPECT_EQ(unzip.FindFile("182"), -1);
  EXPECT_EQ(unzip.FindFile(" 0182"), -1);
  unzip.ExtractFile("0012A");
  EXPECT_EQ(ScratchDir::Read(cd.root() / "tmp/0012a"), Pdf(12));
  // An existing file is replaced.
  cd.Write("tmp/0182", "stale");
  unzip.ExtractFile("0182");
  EXPECT_EQ(ScratchDir::Read(cd.root() / "tmp/0182"), Pdf(182));
  // Extraction leaves no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cd.root() / "tmp"), {}), 2);
  // Clearing the name closes the archive.
  unzip.SetFileName("");
  EXPECT_EQ(unzip.FileName(), "");
  EXPECT_EQ(unzip.FindFile("0182"), -1);
}

// A file that cannot be written (the base directory is missing; a full disk
// alike) is a write failure, a damaged entry is not: the verification tells
// a full temporary folder from a bad archive by it.
TEST(TAbUnZipper, ExtractFilesTellsAWriteFailureFromABadEntry) {
  ScratchDir cd;
  MakeArchive("a.zip", {{"0182", Pdf(182)}});
  TAbUnZipper unzip;
  unzip.SetFileName("a.zip");
  unzip.SetBaseDirectory("missing");
  EXPECT_THROW(unzip.ExtractFiles("*.*"), EZipWriteError);
  std::string bytes = ScratchDir::Read(cd.root() / "a.zip");
  bytes[40] ^= 0x55;  // in the entry's compressed bytes
  cd.Write("b.zip", bytes);
  unzip.SetFileName("b.zip");
  unzip.SetBaseDirectory(".");
  try {
    unzip.ExtractFiles("*.*");
    ADD_FAILURE() << "a damaged entry extracted";
  } catch (const EZipWriteError& e) {
    ADD_FAILURE() << "taken for a write failure: " << e.what();
  } catch (const EZipError&) {
  }
}

TEST(TAbUnZipper, OpenFailuresNameTheFile) {
  ScratchDir cd;
  cd.Write("empty.zip", "");
  cd.Write("text.zip", "this is no archive at all, only some text that is long enough");
  cd.Mkdir("folder.zip");
  {
    // One stored entry whose central size says "in the ZIP64 field", with no such field.
    const auto le = [](std::uint64_t v, int n) {
      std::string b;
      for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
      return b;
    };
    const std::string local = "PK\3\4" + le(20, 2) + le(0, 8) + le(0x8CDD0C8Cu, 4) + le(1, 4) + le(1, 4) + le(1, 2) +
                              le(0, 2) + "ax";
    const std::string central = "PK\1\2" + le(20, 2) + le(20, 2) + le(0, 8) + le(0x8CDD0C8Cu, 4) + le(1, 4) +
                                le(0xFFFFFFFFu, 4) + le(1, 2) + le(0, 8) + le(0, 8) + "a";
    cd.Write("zip64.zip", local + central + "PK\5\6" + le(0, 4) + le(1, 2) + le(1, 2) + le(central.size(), 4) +
                              le(local.size(), 4) + le(0, 2));
  }
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      // The archive is there: no "file not found" for a missing field.
      {"zip64.zip", "\"zip64.zip\" is not a valid archive"},
      {"missing.zip", "Cannot open archive \"missing.zip\": file not found"},
      {"folder.zip", "Cannot open archive \"folder.zip\": file not found"},
      {"empty.zip", "\"empty.zip\" is not a valid archive"},
      {"text.zip", "\"text.zip\" is not a valid archive"},
      // A CD path is shown with the system's own separators, as the reader's
      // system writes paths.
      {"05_Veridon\\data.zip", "Cannot open archive \"05_Veridon/data.zip\": file not found"},
  };
  // Opened ahead on its own thread, the failure reaches SetFileName the same.
  for (const bool ahead : {false, true}) {
    for (const Case& c : cases) {
      if (ahead) TAbUnZipper::OpenAhead(c.name);
      TAbUnZipper unzip;
      try {
        unzip.SetFileName(c.name);
        ADD_FAILURE() << c.name << " opened";
      } catch (const EZipError& e) {
        EXPECT_STREQ(e.what(), c.message) << "ahead: " << ahead;
      }
      EXPECT_EQ(unzip.FindFile("x"), -1) << c.name;
    }
  }
}

TEST(TAbUnZipper, AnArchiveOpenedAheadServesOnlyItsOwnPath) {
  ScratchDir cd;
  // Each archive has an entry name of its own, which tells the reader that was served which file
  // it got.
  MakeArchive("a.zip", {{"0001", Pdf(1)}});
  MakeArchive("b.zip", {{"0002", Pdf(2)}});
  TAbUnZipper::OpenAhead("a.zip");
  TAbUnZipper other;
  other.SetFileName("b.zip");  // another path: opened as usual
  EXPECT_EQ(other.EntryNames(), std::vector<std::string>{"0002"});
  // The archive opened ahead is taken once; a later reader opens its own.
  TAbUnZipper first;
  first.SetFileName("a.zip");
  EXPECT_EQ(first.EntryNames(), std::vector<std::string>{"0001"});
  // The file is rewritten after the archive opened ahead was taken. A second reader served from
  // the old one would still list "0001".
  MakeArchive("a.zip", {{"0003", Pdf(3)}});
  TAbUnZipper second;
  second.SetFileName("a.zip");
  EXPECT_EQ(second.EntryNames(), std::vector<std::string>{"0003"});
  // Opening ahead again replaces what was opened ahead and not taken.
  TAbUnZipper::OpenAhead("b.zip");
  // Nothing took "b.zip" in between, so this call must take its place for the third reader to get
  // "a.zip".
  TAbUnZipper::OpenAhead("a.zip");
  TAbUnZipper third;
  third.SetFileName("a.zip");
  EXPECT_EQ(third.EntryNames(), std::vector<std::string>{"0003"});
}

TEST(TAbUnZipper, HostileNamesLandOnlyAsTheBareName) {
  ScratchDir cd;
  cd.Mkdir("out");
  // The first five names have a usable last part and land under it; "x/..", ".." and "folder/"
  // have none and must leave nothing.
  MakeArchive("evil.zip", {{"../up", "1"},
                           {"..\\back", "2"},
                           {"/etc/abs", "3"},
                           {"a/b/c", "4"},
                           {"C:\\win\\drive", "5"},
                           {"x/..", "6"},
                           {"..", "7"},
                           {"folder/", ""}});
  TAbUnZipper unzip;
  unzip.SetBaseDirectory("out");
  unzip.SetFileName("evil.zip");
  for (const char* name : {"../up", "..\\back", "/etc/abs", "a/b/c", "C:\\win\\drive", "x/..", "..", "folder/"}) {
    unzip.ExtractFile(name);
  }
  std::vector<std::string> written;
  // The walk starts at the scratch root, not at "out", so a file that climbed out by "../" would
  // show up in the list.
  for (const auto& e : std::filesystem::recursive_directory_iterator(cd.root())) {
    written.push_back(std::filesystem::relative(e.path(), cd.root()).string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"evil.zip", "out", "out/abs", "out/back", "out/c", "out/drive",
                                               "out/up"}));
  EXPECT_EQ(ScratchDir::Read(cd.root() / "out/up"), "1");
  EXPECT_EQ(ScratchDir::Read(cd.root() / "out/c"), "4");
  // ExtractFiles refuses a name that has no bare file name.
  EXPECT_THROW(unzip.ExtractFiles("*.*"), EZipError);
}

TEST(TAbUnZipper, DamagedEntryLeavesNoFile) {
  ScratchDir cd;
  cd.Mkdir("tmp");
  MakeArchive("data.zip", {{"0182", Pdf(182)}});
  DamageFirstEntry(cd.root() / "data.zip");
  cd.Write("tmp/0182", "left by an earlier extraction");
  TAbUnZipper unzip;
  unzip.SetBaseDirectory("tmp");
  unzip.SetFileName("data.zip");
  unzip.ExtractFile("0182");  // not passed on
  EXPECT_FALSE(std::filesystem::exists(cd.root() / "tmp/0182"));
  EXPECT_TRUE(std::filesystem::is_empty(cd.root() / "tmp"));
  EXPECT_THROW(unzip.ExtractFiles("*.*"), EZipError);
  EXPECT_TRUE(std::filesystem::is_empty(cd.root() / "tmp"));
}

TEST(TAbUnZipper, PasswordEntries) {
  ScratchDir cd;
  cd.Mkdir("tmp");
  const std::string manifest(5000, 'm');
  MakeArchive("registry.zip", {{"registry.raw", manifest}}, "pexin-marvol");
  // The second password is wrong only in the case of its last letter, the third is missing
  // altogether; both must fail.
  struct Case {
    const char* password;
    bool extracts;
  } cases[] = {{"pexin-marvol", true}, {"pexin-marvoL", false}, {"", false}};
  for (const Case& c : cases) {
    // The file from an earlier case is cleared away, or the checks for an empty folder would mean
    // nothing. Removing a file that is not there is no error.
    std::filesystem::remove(cd.root() / "tmp/registry.raw");
    TAbUnZipper unzip;
    unzip.SetFileName("registry.zip");
    // Password and folder are set after the archive is opened, so they must take effect at
    // extraction and not at opening.
    unzip.SetPassword(c.password);
    unzip.SetBaseDirectory("tmp");
    if (c.extracts) {
      unzip.ExtractFiles("*.*");
      EXPECT_EQ(ScratchDir::Read(cd.root() / "tmp/registry.raw"), manifest);
    } else {
      EXPECT_THROW(unzip.ExtractFiles("*.*"), EZipError) << c.password;
      EXPECT_TRUE(std::filesystem::is_empty(cd.root() / "tmp")) << c.password;
      unzip.ExtractFile("registry.raw");
      EXPECT_TRUE(std::filesystem::is_empty(cd.root() / "tmp")) << c.password;
    }
  }
}

TEST(TAbUnZipper, ExtractFilesTakesOnlyMatchingEntries) {
  ScratchDir cd;
  cd.Mkdir("tmp");
  MakeArchive("a.zip", {{"registry.raw", "r"}, {"notes.txt", "n"}, {"sub/", ""}});
  TAbUnZipper unzip;
  unzip.SetFileName("a.zip");
  unzip.SetBaseDirectory("tmp");
  // The mask ignores case: "*.RAW" takes "registry.raw".
  unzip.ExtractFiles("*.RAW");
  EXPECT_TRUE(std::filesystem::exists(cd.root() / "tmp/registry.raw"));
  EXPECT_FALSE(std::filesystem::exists(cd.root() / "tmp/notes.txt"));
  unzip.ExtractFiles("*.*");  // the folder entry is passed over
  EXPECT_TRUE(std::filesystem::exists(cd.root() / "tmp/notes.txt"));
  // A reader that never opened an archive raises instead of quietly matching nothing.
  TAbUnZipper closed;
  EXPECT_THROW(closed.ExtractFiles("*.*"), EZipError);
}

TEST(TAbUnZipper, EntryBeyondTheSizeLimitFailsAndLeavesNothing) {
  ScratchDir cd;
  cd.Mkdir("tmp");
  // 1 MB of zeros is a few kilobytes in the archive.
  MakeArchive("a.zip", {{"small", std::string(1000, 's')}, {"bomb", std::string(1 << 20, '\0')}});
  TAbUnZipper unzip;
  unzip.SetFileName("a.zip");
  unzip.SetBaseDirectory("tmp");
  // The limit equals the size of "small", while "bomb" expands to 1048576 bytes.
  unzip.SetMaxEntrySize(1000);
  unzip.ExtractFiles("small");  // exactly at the limit
  EXPECT_EQ(ScratchDir::Read(cd.root() / "tmp/small"), std::string(1000, 's'));
  try {
    unzip.ExtractFiles("bomb");
    FAIL() << "the entry was extracted beyond the limit";
  } catch (const EZipError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1000 bytes"), std::string::npos) << e.what();
  }
  unzip.ExtractFile("bomb");  // not passed on
  // Only "small" is left: neither a part of "bomb" nor a temporary file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cd.root() / "tmp"), {}), 1);
}

}  // namespace
}  // namespace veridon
